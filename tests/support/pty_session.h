#pragma once
// Runs the real talquil on a pseudo-terminal and reads the screen as a person would see it,
// through the libvterm terminal emulator.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/emulator.h"

namespace testing_support {

/// The path of the talquil program under test.
std::string TalquilPath();

struct RunResult {
  int status = -1;  // exit status, or 1000 + signal number
  std::string out;  // what the program wrote to standard output
  std::string err;  // what it wrote to standard error (headless runs only)
};

/// How a program is started, beyond its arguments and folder.
struct StartOptions {
  int columns = 80;
  int rows = 25;
  /// Environment variables set for the program (TERM is xterm unless given here).
  std::vector<std::pair<std::string, std::string>> env;
  /// Standard descriptors closed before the program starts, as a careless cron line does.
  std::vector<int> closed;
  /// The program's address space limited to this many bytes (ulimit -v), when not negative.
  long address_space_limit = -1;
  /// Started with SIGHUP ignored, as nohup starts a program.
  bool ignore_hangup = false;
  /// Started with SIGTSTP ignored, as a parent that means its child never to stop starts it.
  bool ignore_stop = false;
  /// How the terminal answers a question of its background colour (OSC 11): with this colour
  /// ("rgb:ffff/ffff/ffff"), or, when empty, not at all. It answers the device attributes
  /// (ESC [ c) as every terminal does, unless `answers_nothing`.
  std::string terminal_background;
  bool answers_nothing = false;
  /// When the terminal answers, in milliseconds after the question, once for each: a slow
  /// link, a multiplexer. Empty: at once.
  std::vector<int> answer_after_ms;
  /// The terminal holds its answers back until the screen shows something after the question:
  /// the first frame.
  bool answers_after_frame = false;
  /// The terminal stays open on another descriptor too, as the shell's, so that what is typed
  /// at it after the program ended waits there for the shell (see InputWaiting).
  bool shell_holds_terminal = false;
  /// Started as a shell with job control starts a command: in a process group of its own, the
  /// shell staying in the session. Stop signals then stop it, as they do not stop a process
  /// group that no shell watches over.
  bool as_job = false;
  /// As a job, but in the background, as a shell starts a command with '&'.
  bool background = false;
  /// The terminal reads 8-bit bytes, not UTF-8, as an xterm started with LANG=C does: bytes
  /// 0x80 to 0x9F are controls to it.
  bool eight_bit_terminal = false;
  /// The program to run instead of talquil, and what starts it (such as wine), if anything.
  std::string program;
  std::string launcher;
  /// The launcher's own arguments, before the program (such as strace's).
  std::vector<std::string> launcher_args;
  /// Standard output goes to the terminal too, not to a pipe of its own: a Windows program
  /// under wine has a console only when its standard output is the terminal.
  bool output_on_terminal = false;
  /// Headless: standard error goes to the pipe of standard output, as cron mails both streams
  /// together, so that the order of their lines shows.
  bool error_with_output = false;
  /// Run as the user "nobody" when the tests run as the superuser, so that file permissions
  /// hold for it. The program then runs from a copy in a folder that user may enter.
  bool as_nobody = false;
};

/// Default options on a terminal of `columns` by `rows`.
inline StartOptions OnTerminal(int columns, int rows) {
  StartOptions options;
  options.columns = columns;
  options.rows = rows;
  return options;
}

class PtySession {
 public:
  /// Starts talquil with `args` in folder `cwd` on a pseudo-terminal that is its controlling
  /// terminal and standard input. Standard output goes to a pipe of its own so the run-time
  /// error report can be told from the screen.
  PtySession(const std::vector<std::string>& args, const std::string& cwd,
             const StartOptions& options = {});
  PtySession(const std::vector<std::string>& args, const std::string& cwd, int columns, int rows)
      : PtySession(args, cwd, OnTerminal(columns, rows)) {}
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
  void ReadFor(int ms);
  /// Waits for the program to end and reads all it showed.
  RunResult WaitExit(int timeout_ms = 15000);
  /// Sends a signal to the program.
  void Signal(int sig);
  /// Gives the terminal a new size, as a resized terminal window does.
  void Resize(int columns, int rows);
  /// Writes `text` on the terminal as another program would (a shell while this one is
  /// stopped); the emulator shows it.
  void WriteAsAnotherProgram(std::string_view text);
  /// Hangs the terminal up, as a closed SSH session does; nothing more is read from it.
  void HangUp();
  /// True when the program ends within `timeout_ms`, while nothing is read from its terminal.
  bool EndsWithoutReading(int timeout_ms);
  /// True once the program has stopped (job control) within `timeout_ms`; false when it ended
  /// or goes on. Reads what it shows meanwhile unless `read_terminal` is false (a terminal
  /// nobody reads).
  bool WaitStopped(int timeout_ms = 5000, bool read_terminal = true);
  /// True while the program is stopped.
  bool Stopped() const;
  /// For a program started as a job: the shell takes the terminal for itself, as it does when
  /// its job stops and when it runs `bg`, or gives it to the job, as `fg` does. True once the
  /// terminal's foreground is as asked.
  bool ShellTakesTerminal();
  bool ShellGivesTerminal();
  bool JobInForeground() const;
  /// The program's process.
  pid_t pid() const { return job_ > 0 ? job_ : pid_; }

  /// What the terminal shows now.
  ShownCell Cell(int column, int row) const { return screen_.Cell(column, row); }
  std::string Text(int column, int row, int length) const {
    return screen_.Text(column, row, length);
  }
  std::string Row(int row) const { return screen_.Row(row); }
  std::string Dump() const { return screen_.Dump(); }
  int cursor_column() const { return screen_.cursor_column(); }
  int cursor_row() const { return screen_.cursor_row(); }
  bool PenIsDefault() const { return screen_.PenIsDefault(); }
  /// The terminal's modes now, as the program left them: the shell's usual ones, or the
  /// program's raw ones (no echo, no line editing).
  bool EchoAndLineModeOn() const;
  bool RawModeOn() const;
  /// True when the terminal's modes are exactly those it had before the program started.
  bool ModesAsAtStart() const;
  /// Puts those modes back on the terminal, as a shell does when its job stops.
  void PutModesAsAtStart();
  /// Every byte the program sent to the terminal.
  const std::string& raw() const { return raw_; }
  /// How much of raw() the program had sent when the terminal gave each of its answers.
  const std::vector<std::size_t>& answered_at() const { return answered_at_; }
  /// How many bytes typed at the terminal wait there unread, for the program or the shell
  /// after it; -1 when that cannot be asked.
  int InputWaiting() const;
  /// What waits at the terminal for the shell, once the program ended, read as a shell reads
  /// it, key by key; needs `shell_holds_terminal`.
  std::string LeftForTheShell();

 private:
  void Pump(int timeout_ms);
  // Answers what the program asked of the terminal since the last look, or holds the answers
  // for later.
  void Answer();
  // Gives the held answers that are due.
  void AnswerWhenDue();
  // Sends the terminal's answer, unless the terminal is gone.
  void SendAnswer(const std::string& bytes);
  char State() const;  // the process state letter, or '\0' when it is gone

  pid_t pid_ = -1;  // the program, or the shell that started it as a job
  pid_t job_ = -1;  // the program started as a job
  int master_ = -1;
  bool master_done_ = false;  // the program ended and all it sent was read
  int out_ = -1;
  int status_ = -1;
  std::string slave_name_;
  termios initial_modes_{};
  std::string raw_;
  std::size_t answered_to_ = 0;  // how much of raw_ was looked at for questions
  std::string background_;
  bool answers_nothing_ = false;
  std::vector<int> answer_after_ms_;
  bool answers_after_frame_ = false;
  // Answers held back: when they are due, and what they are.
  struct HeldAnswer {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };
  std::vector<HeldAnswer> held_answers_;
  std::vector<std::size_t> answered_at_;
  int shell_fd_ = -1;
  std::string out_text_;
  Emulator screen_;
};

/// Runs talquil with no controlling terminal, `input` on standard input and, when
/// `file_size_limit` is not negative, files it writes limited to that many bytes.
RunResult RunHeadless(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input = {}, long file_size_limit = -1,
                      int timeout_ms = 60000, const StartOptions& options = {});

}  // namespace testing_support
