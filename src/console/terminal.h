#pragma once
// What the console needs of a terminal: present the screen without ever waiting on a terminal
// that does not drain, read typed keys with a time limit, know its size, wait, follow job
// control and resizing, and give the terminal back as it was. The real one is the controlling
// terminal (an ANSI terminal on POSIX, the Win32 console on Windows); without one the run is
// headless: the screen lives in memory and keys come from standard input.

#include <memory>
#include <optional>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/screen.h"
#include "host/process.h"

namespace console {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

/// What a key read gives.
enum class KeyStatus {
  kKey,          // a key
  kDropped,      // a typed character the PC character set cannot hold, or a broken one
  kTimedOut,     // nothing within the time limit
  kEnded,        // the keyboard is gone (end of input, a hung-up line)
  kBroken,       // a break was requested while waiting
  kInterrupted,  // something happened to the terminal (see TakeEvents), or its answer to a
                 // question changed how the screen is drawn: the screen is to be shown again
};
struct KeyRead {
  KeyStatus status = KeyStatus::kTimedOut;
  Key key = 0;  // for kKey
};

/// What happened to the terminal since the last look.
struct TerminalEvents {
  bool stop_requested = false;  // job control asks the program to stop (SIGTSTP)
  bool resized = false;         // the terminal has a new size
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  /// The terminal's size; the standard 80 by 25 when it reports none.
  virtual TerminalSize Size() = 0;
  /// False when nothing shows the screen (headless, the terminal went away, the program runs
  /// on in the background).
  virtual bool ShowsScreen() const = 0;
  /// Makes room for presenting a screen of `columns` by `rows`, so that no later Present of
  /// it needs memory; throws std::bad_alloc when there is none.
  virtual void MakeRoom(int columns, int rows) = 0;
  /// Brings what the terminal shows up to `screen`. True when it took the screen's changes
  /// (it shows them, or nothing will); false when they stay for a later update. Never waits:
  /// what a slow terminal cannot take now is merged into a later update, so that it gets the
  /// newest screen, never a backlog.
  virtual bool Present(const Screen& screen) = 0;
  /// The next typed key, waiting at most `timeout_ms` (negative: as long as it takes).
  virtual KeyRead ReadKey(int timeout_ms) = 0;
  /// Drops keys typed but not yet read.
  virtual void DiscardInput() = 0;
  /// Waits until `deadline`, sending held output meanwhile and hearing the answers the terminal
  /// still owes, if any; a break cuts the wait short.
  virtual void WaitUntil(host::Clock::time_point deadline) = 0;
  virtual TerminalEvents TakeEvents() = 0;
  /// Gives the terminal back, stops the program as job control asked, and takes the terminal
  /// again once the program is continued in the foreground.
  virtual void Suspend() = 0;
  /// Brings the terminal up to `screen`, waiting for it to drain and for the answers it still
  /// owes, up to their deadline (a break cuts the waits short), and gives it back in the modes
  /// it had. Safe to call more than once.
  virtual void Finish(const Screen& screen) = 0;
};

/// The system's own terminal, one a back end (the controlling terminal on POSIX, the console
/// on Windows), or nothing where there is none to be had: no controlling terminal, or one
/// whose foreground is another process group's.
std::unique_ptr<Terminal> OpenSystemTerminal();

/// The character set that plain lines on the standard streams are read in: the locale's on
/// POSIX; nothing on Windows, where the PC's code page is the console's own.
std::optional<Charset> StreamCharset();

/// No terminal: the screen lives in memory, keys come from standard input as UTF-8.
std::unique_ptr<Terminal> OpenHeadlessTerminal();

}  // namespace console
