#pragma once
// What an ANSI (ECMA-48) terminal is sent: the renderer's update of the screen, handed to the
// line in one piece. What a slow line cannot take at once is held and sent as it drains, and
// the updates that come meanwhile are merged into the next one, so a slow line gets the newest
// screen, never a backlog.

#include <string>
#include <string_view>

#include "console/cp437.h"
#include "console/renderer.h"
#include "console/screen.h"

namespace console {

/// The system's side of a terminal line.
class TerminalLine {
 public:
  virtual ~TerminalLine() = default;
  /// Writes what the line takes of `bytes` now, never waiting: how many bytes it took, or -1
  /// once the line is gone (hung up).
  virtual long WriteSome(std::string_view bytes) = 0;
  /// Waits at most `ms` milliseconds for the line to take more.
  virtual void AwaitRoom(int ms) = 0;
};

class AnsiOutput {
 public:
  AnsiOutput(TerminalLine& line, Charset charset) : line_(line), renderer_(charset) {}

  /// Makes room for the screen of a terminal of that size (see Renderer::Reserve).
  void Reserve(int columns, int rows) { renderer_.Reserve(columns, rows); }
  /// Hands the update that brings the terminal, `terminal_rows` high, up to `screen` to the
  /// line, unless it still holds an earlier one: then false, and the screen's changes stay for
  /// the next. True when the changes were taken care of.
  bool Present(const Screen& screen, int terminal_rows);
  /// The terminal's contents are unknown: the next update repaints all.
  void Invalidate() { renderer_.Invalidate(); }
  /// See Renderer::set_on_black.
  void DrawOnBlack() { renderer_.set_on_black(true); }
  /// Adds `bytes` behind what is held, and sends what the line takes now.
  void Send(std::string_view bytes);
  /// Sends what the line takes now of the bytes held; true while some stay held.
  bool SendHeld();
  /// Waits until everything held is sent, or the line is gone, or `stop()` says so.
  template <typename Stop>
  void Drain(Stop stop, int slice_ms) {
    while (SendHeld() && !stop()) line_.AwaitRoom(slice_ms);
  }
  /// Forgets what is held.
  void Drop() { held_.clear(); }
  bool gone() const { return gone_; }

 private:
  TerminalLine& line_;
  Renderer renderer_;
  std::string held_;
  bool gone_ = false;
};

}  // namespace console
