#pragma once
// What the console needs of a terminal: send bytes, read typed bytes with a time limit, know
// its size, wait, and give the terminal back as it was. The real one is the controlling
// terminal; with none, the run is headless: the screen lives in memory and keys come from
// standard input.

#include <memory>
#include <string_view>

namespace console {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

/// What ReadByte gives besides a byte 0-255.
constexpr int kReadTimedOut = -1;
constexpr int kReadEnded = -2;   // the keyboard is gone (end of input, a hung-up line)
constexpr int kReadBroken = -3;  // a break was requested while waiting

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual TerminalSize Size() = 0;
  /// False when nothing shows the screen (headless); the console then renders nothing.
  virtual bool Shows() const = 0;
  /// Sends all of `bytes` to the terminal.
  virtual void Send(std::string_view bytes) = 0;
  /// The next typed byte, waiting at most `timeout_ms` (negative: as long as it takes).
  virtual int ReadByte(int timeout_ms) = 0;
  /// Drops keys typed but not yet read.
  virtual void DiscardInput() = 0;
  /// Waits about `ms` milliseconds; a break cuts the wait short.
  virtual void Wait(int ms) = 0;
  /// Gives the terminal back in the modes it had; safe to call more than once.
  virtual void Restore() = 0;
};

/// The controlling terminal in raw mode, or a headless one when the process has none.
/// Also makes Ctrl-C, SIGINT, SIGTERM and SIGHUP request a break.
std::unique_ptr<Terminal> OpenTerminal();

/// True once a break has been requested: the break key, SIGINT, SIGTERM or SIGHUP.
bool BreakRequested();

}  // namespace console
