#pragma once
// The terminal on a descriptor, as a screen and a keyboard: raw mode and the modes to give
// back, its size, the screen presented without ever waiting, typed bytes and keys. It knows
// nothing of process groups: whether the program may touch the terminal now is for its owner
// to say (see job_control_posix.h).

#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "console/ansi_output.h"
#include "console/cp437.h"
#include "console/key_reader.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace console {

// The terminal's descriptor as a line: writes that never wait.
class TtyLine final : public TerminalLine {
 public:
  explicit TtyLine(int fd) : fd_(fd) {}
  long WriteSome(std::string_view bytes) override;
  void AwaitRoom(int ms) override;

 private:
  int fd_;
};

class Tty {
 public:
  /// The terminal open on `fd`, which this owns and closes, in the modes `saved`; typed and
  /// shown text is in `charset`.
  Tty(int fd, const termios& saved, Charset charset);
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  ~Tty();

  /// The terminal's size; the standard 80 by 25 when it reports none.
  TerminalSize Size();
  /// True once the terminal went away (a hung-up line): nothing is shown or read any more.
  bool gone() const { return output_.gone(); }
  void MakeRoom(int columns, int rows) { output_.Reserve(columns, rows); }
  /// See AnsiOutput::Present.
  bool Present(const Screen& screen) { return output_.Present(screen, rows_); }
  /// Forgets what the terminal shows, so that the next Present paints it all.
  void Invalidate() { output_.Invalidate(); }
  /// Sends what the terminal takes now of the output held; true while some stays held.
  bool SendHeld() { return output_.SendHeld(); }
  /// Waits at most `ms` for the terminal to take more output.
  void AwaitRoom(int ms) { line_.AwaitRoom(ms); }
  /// Sends what is held until the terminal has taken it all or `stop` says so.
  void Drain(const std::function<bool()>& stop);

  /// The next typed key, its bytes from `read_byte` (see KeyReader::Read).
  KeyRead ReadKey(int timeout_ms, const std::function<int(int)>& read_byte) {
    return keys_.Read(timeout_ms, read_byte);
  }
  /// The next typed byte, waiting at most `timeout_ms` (negative: no limit) while held output
  /// goes out; `interrupted()` returning true ends the wait (see host::ReadByteFrom).
  int ReadByte(int timeout_ms, const std::function<bool()>& interrupted);
  /// Drops keys typed but not yet read.
  void DiscardInput();
  /// Asks the terminal the colour of its background (see background_reply.h) and waits for
  /// its answers, at most a short while: true when it said its background is light. Keys
  /// typed meanwhile stay for ReadByte; a break ends the wait.
  bool AskLightBackground();
  /// Draws the screen on the PC's black from now on.
  void DrawOnBlack() { output_.DrawOnBlack(); }

  /// Raw mode: keys one by one, unechoed and untranslated, Ctrl-C the break key. The modes to
  /// give back are the ones the terminal has when it is first taken.
  void TakeRawMode();
  /// The terminal's own colors and the modes it had when the program took it, at once,
  /// without waiting for it to drain.
  void TakeShellModes();
  /// Gives up the output held: the program is ending.
  void Drop() { output_.Drop(); }

 private:
  int fd_;
  termios saved_;
  TtyLine line_;
  AnsiOutput output_;
  KeyReader keys_;
  int rows_ = TerminalSize{}.rows;
  bool raw_taken_ = false;
  // Keys typed while the terminal was asked its background, before any was read.
  std::string typed_ahead_;
};

}  // namespace console
