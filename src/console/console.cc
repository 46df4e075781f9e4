#include "console/console.h"

#include <algorithm>
#include <new>
#include <optional>

#include "console/ending.h"
#include "console/host_file.h"
#include "console/io_status.h"
#include "console/keys.h"
#include "console/line_editor.h"
#include "console/renderer.h"
#include "console/screen.h"

namespace console {
namespace {

// The screen the console keeps for a terminal of `size`: its size, within the limits, or the
// standard 80 by 25 text screen when it reports none.
TerminalSize ScreenSizeFor(TerminalSize size) {
  if (size.columns < 1 || size.rows < 1) return {};
  return {std::min(size.columns, kMaxColumns), std::min(size.rows, kMaxRows)};
}

struct ConsoleState {
  ConsoleState(std::unique_ptr<Terminal> t, TerminalSize terminal_size)
      : terminal(std::move(t)),
        screen(ScreenSizeFor(terminal_size).columns, ScreenSizeFor(terminal_size).rows),
        renderer(terminal->charset()),
        keys(terminal->charset()) {
    renderer.Reserve(screen.columns(), screen.rows());
    renderer.set_scrolls_with_terminal(screen.rows() == terminal_size.rows);
  }
  std::unique_ptr<Terminal> terminal;
  Screen screen;
  Renderer renderer;
  KeyDecoder keys;
  LineEditor editor;
  bool line_whole = true;  // the last line read holds every character typed in it
};

std::optional<ConsoleState> g_console;

ConsoleState& Get() {
  if (!g_console) StartConsole();
  return *g_console;
}

// Sends the terminal what changed, unless it still holds an earlier update: then this one is
// merged into the next, so a slow terminal gets the newest screen, never a backlog.
void Show() {
  ConsoleState& c = Get();
  if (!c.terminal->ShowsScreen() || c.terminal->Busy()) return;
  if (c.terminal->DrawsCells()) {
    c.terminal->Draw(c.screen);
    return;
  }
  std::string bytes;
  try {
    bytes = c.renderer.Update(c.screen);
  } catch (const std::bad_alloc&) {
    // No memory for this update now: the whole screen goes out at the next one instead.
    c.renderer.Invalidate();
    return;
  }
  if (!bytes.empty()) c.terminal->Send(bytes);
}

// Follows what happened to the terminal: a stop asked for from outside, a continue after a
// stop, a new size. Each time the whole screen is sent again.
void FollowTerminal() {
  ConsoleState& c = Get();
  const TerminalEvents events = c.terminal->TakeEvents();
  if (events.resized) {
    const TerminalSize size = c.terminal->Size();
    const TerminalSize wanted = ScreenSizeFor(size);
    try {
      c.renderer.Reserve(wanted.columns, wanted.rows);
      c.screen.Resize(wanted.columns, wanted.rows);
    } catch (const std::bad_alloc&) {
      // No memory for a screen of the new size: the one there is stays, in the terminal's top
      // left corner, and the program goes on.
    }
    c.renderer.set_scrolls_with_terminal(c.screen.rows() == size.rows);
    c.renderer.Invalidate();
  }
  if (events.continued) c.renderer.Invalidate();
  if (events.stop_requested) {
    // A stop never waits for the terminal to drain: this update is handed over, not awaited.
    Show();
    c.terminal->Suspend();
    c.renderer.Invalidate();
    Show();
  }
}

// Ends the run as a break does: keys still waiting dropped, "^C" and a line end, 255.
[[noreturn]] void EndAsBreak() {
  ConsoleState& c = Get();
  c.terminal->DiscardInput();
  c.screen.Write("^C\r\n");
  EndProgram(kBreakStatus);
}

// What happens to the terminal (a stop, a resize) is followed at the next wait, a pause or a
// key read, which is at most one record of the pass away; a write only looks at the break.
void WriteChecked(std::string_view bytes) {
  Get().screen.Write(bytes);
  AnswerBreak();
}

}  // namespace

void StartConsole() {
  GuardStandardStreams();
  StartConsole(OpenTerminal());
}

void StartConsole(std::unique_ptr<Terminal> terminal) {
  const TerminalSize size = terminal->Size();
  try {
    g_console.emplace(std::move(terminal), size);
  } catch (const std::bad_alloc&) {
    // The terminal was given back as the half-made console went; the report needs no screen.
    RunErrorReport(kOutOfMemory, static_cast<std::uint16_t>(Unit::kConsole), __LINE__);
  }
}

void StopConsole() {
  if (!g_console) return;
  Terminal& t = *g_console->terminal;
  t.Drain();
  Show();
  t.Drain();
  t.Restore();
}

void AnswerBreak() {
  if (BreakRequested()) EndAsBreak();
}

bool ScreenShown() {
  return Get().terminal->ShowsScreen();
}

void ClearScreen() {
  Get().screen.Clear();
}
void SetTextColor(std::uint8_t color) {
  Get().screen.SetColor(color);
}
void MoveCursor(int column, int row) {
  Get().screen.MoveCursor(column, row);
}
void WriteText(std::string_view text) {
  WriteChecked(text);
}
void WriteNumber(long long value) {
  WriteChecked(std::to_string(value));
}
void EndLine() {
  WriteChecked("\r\n");
}

std::string ReadLine() {
  ConsoleState& c = Get();
  c.editor.Begin();
  c.keys.TakeDropped();
  c.line_whole = true;
  for (;;) {
    Show();
    const int got = c.terminal->ReadByte(c.keys.Pending() ? KeyDecoder::kSequenceWaitMs : -1);
    if (got == kReadInterrupted) {
      FollowTerminal();
      continue;
    }
    if (got == kReadEnded) {
      // Piped answers whose last line has no line end: that line is the answer, as
      // line-oriented tools take it. Before any text, or from a terminal that went away, the
      // run ends as after a break.
      c.keys.TimedOut();
      if (c.keys.TakeDropped()) c.line_whole = false;
      if (c.terminal->ShowsScreen() || (c.editor.line().empty() && c.line_whole)) EndAsBreak();
      c.screen.Write("\r\n");
      return c.editor.line();
    }
    AnswerBreak();
    const std::optional<Key> key =
        got == kReadTimedOut ? c.keys.TimedOut() : c.keys.Feed(static_cast<std::uint8_t>(got));
    // On a terminal a character the PC character set cannot hold is ignored, as the echo
    // shows. Headless nobody sees the echo: the line is marked, so that it is never taken
    // shortened.
    if (c.keys.TakeDropped() && !c.terminal->ShowsScreen()) c.line_whole = false;
    if (!key) continue;
    for (const Edit& edit : c.editor.Feed(*key)) {
      switch (edit.kind) {
        case Edit::Kind::kAppend:
          c.screen.Write(std::string_view(reinterpret_cast<const char*>(&edit.ch), 1));
          break;
        case Edit::Kind::kErase:
          c.screen.EraseBack();
          break;
        case Edit::Kind::kFinish:
          c.screen.Write("\r\n");
          return c.editor.line();
      }
    }
  }
}

bool LineReadWhole() {
  return Get().line_whole;
}

void Pause(std::uint16_t ms) {
  Show();
  if (ms > 0) Get().terminal->Wait(ms);
  FollowTerminal();
  AnswerBreak();
}

}  // namespace console
