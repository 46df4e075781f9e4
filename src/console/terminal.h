#pragma once
// What the console needs of a terminal: send bytes without ever waiting on a terminal that does
// not drain, read typed bytes with a time limit, know its size and character set, wait, follow
// job control and resizing, and give the terminal back as it was. The real one is the
// controlling terminal; without one the run is headless: the screen lives in memory and keys
// come from standard input.

#include <memory>
#include <string_view>

#include "console/cp437.h"
#include "console/screen.h"

namespace console {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

/// What ReadByte gives besides a byte 0-255.
constexpr int kReadTimedOut = -1;
constexpr int kReadEnded = -2;        // the keyboard is gone (end of input, a hung-up line)
constexpr int kReadBroken = -3;       // a break was requested while waiting
constexpr int kReadInterrupted = -4;  // something happened to the terminal: see TakeEvents

/// What happened to the terminal since the last look.
struct TerminalEvents {
  bool stop_requested = false;  // job control asks the program to stop (SIGTSTP)
  bool continued = false;       // the program was stopped and goes on: the screen is lost
  bool resized = false;         // the terminal has a new size
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual TerminalSize Size() = 0;
  /// False when nothing shows the screen (headless, or the terminal went away); the console
  /// then renders nothing.
  virtual bool ShowsScreen() const = 0;
  /// The character set the terminal reads and its keys send.
  virtual Charset charset() const = 0;
  /// True for a console that draws the screen model's cells itself (the Win32 console, whose
  /// cells take the PC colours as they are) instead of being sent the renderer's bytes.
  virtual bool DrawsCells() const { return false; }
  /// Brings the console up to the screen's changed cells and cursor, and takes the changes.
  virtual void Draw(Screen& screen) { (void)screen; }
  /// Hands `bytes` over in one piece. What the terminal cannot take at once is held and sent
  /// as it drains, while the program goes on.
  virtual void Send(std::string_view bytes) = 0;
  /// True while bytes handed over earlier are still held.
  virtual bool Busy() = 0;
  /// Waits until everything held is sent; a break cuts the wait short.
  virtual void Drain() = 0;
  /// The next typed byte, waiting at most `timeout_ms` (negative: as long as it takes).
  virtual int ReadByte(int timeout_ms) = 0;
  /// Drops keys typed but not yet read.
  virtual void DiscardInput() = 0;
  /// Waits about `ms` milliseconds, sending held bytes meanwhile; a break cuts the wait short.
  virtual void Wait(int ms) = 0;
  virtual TerminalEvents TakeEvents() = 0;
  /// Gives the terminal back, stops the program as job control asked, and takes the terminal
  /// again once the program is continued.
  virtual void Suspend() = 0;
  /// Gives the terminal back in the modes it had, without waiting for it to drain; safe to
  /// call more than once.
  virtual void Restore() = 0;
};

/// The controlling terminal in raw mode, or a headless one when the process has none, is not
/// in the terminal's foreground, or the terminal cannot place the cursor (TERM=dumb). Also
/// makes Ctrl-C, SIGINT, SIGTERM and SIGHUP request a break, unless the program was started
/// with them ignored.
std::unique_ptr<Terminal> OpenTerminal();

/// True once a break has been requested: the break key, SIGINT, SIGTERM or SIGHUP.
bool BreakRequested();

}  // namespace console
