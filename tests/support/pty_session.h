#pragma once
// Runs the real talquil on a pseudo-terminal and reads the screen as a person would see it,
// through the libvterm terminal emulator.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/emulator.h"

namespace testing_support {

/// The path of the talquil program under test.
std::string TalquilPath();

struct RunResult {
  int status = -1;  // exit status, or 1000 + signal number
  std::string out;  // what the program wrote to standard output
};

class PtySession {
 public:
  /// Starts talquil with `args` in folder `cwd` on a `columns` by `rows` pseudo-terminal that
  /// is its controlling terminal and standard input. Standard output goes to a pipe of its own
  /// so the run-time error report can be told from the screen.
  PtySession(const std::vector<std::string>& args, const std::string& cwd, int columns = 80,
             int rows = 25);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Types `bytes` at the terminal.
  void Send(std::string_view bytes);
  /// Reads what the program shows until `text` stands on the screen; false on timeout.
  bool WaitForText(std::string_view text, int timeout_ms = 5000);
  /// Reads what the program shows until row `row` reads `text` (trailing blanks aside).
  bool WaitForRow(int row, std::string_view text, int timeout_ms = 5000);
  /// Reads what the program shows for `ms` milliseconds.
  void Settle(int ms = 150);
  /// Waits for the program to end and reads all it showed.
  RunResult WaitExit(int timeout_ms = 15000);
  /// Sends a signal to the program.
  void Signal(int sig);

  /// What the terminal shows now.
  const Emulator& screen() const { return screen_; }
  ShownCell Cell(int column, int row) const { return screen_.Cell(column, row); }
  std::string Text(int column, int row, int length) const {
    return screen_.Text(column, row, length);
  }
  std::string Row(int row) const { return screen_.Row(row); }
  std::string Dump() const { return screen_.Dump(); }
  int cursor_column() const { return screen_.cursor_column(); }
  int cursor_row() const { return screen_.cursor_row(); }
  /// The terminal's modes now, as the program left them.
  bool EchoAndLineModeOn() const;
  /// Every byte the program sent to the terminal.
  const std::string& raw() const { return raw_; }

 private:
  void Pump(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  bool master_done_ = false;  // the program ended and all it sent was read
  int out_ = -1;
  int status_ = -1;
  std::string raw_;
  std::string out_text_;
  Emulator screen_;
};

/// Runs talquil with no controlling terminal, `input` on standard input and, when
/// `file_size_limit` is not negative, files it writes limited to that many bytes.
RunResult RunHeadless(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input = {}, long file_size_limit = -1,
                      int timeout_ms = 60000);

}  // namespace testing_support
