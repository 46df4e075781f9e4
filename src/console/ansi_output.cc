// An ANSI terminal's output: each update in one piece, held and merged while the line is busy.

#include "console/ansi_output.h"

#include <cstddef>
#include <new>
#include <string_view>

#include "console/screen.h"

namespace console {

bool AnsiOutput::Present(const Screen& screen, int terminal_rows) {
  if (gone_) return true;
  if (SendHeld()) return false;
  renderer_.set_scrolls_with_terminal(screen.rows() == terminal_rows);
  try {
    held_ = renderer_.Update(screen);
  } catch (const std::bad_alloc&) {
    // No memory for this update now: the whole screen goes out at the next one instead.
    renderer_.Invalidate();
    return true;
  }
  SendHeld();
  return true;
}

void AnsiOutput::Send(std::string_view bytes) {
  if (gone_) return;
  held_ += bytes;
  SendHeld();
}

bool AnsiOutput::SendHeld() {
  while (!held_.empty() && !gone_) {
    const long n = line_.WriteSome(held_);
    if (n < 0) {
      // The terminal went away (a hang-up): the run goes on headless.
      gone_ = true;
      held_.clear();
    } else if (n == 0) {
      return true;
    } else {
      held_.erase(0, static_cast<std::size_t>(n));
    }
  }
  return false;
}

}  // namespace console
