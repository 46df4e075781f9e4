/*
 * Starts a program in a child process, on a pseudo-terminal or on plain pipes, and plays terminal,
 * person and shell to it. On the terminal path, Pump is the one place that reads: it feeds the
 * emulator, keeps the raw bytes and answers the program's queries, so the waiting methods mostly
 * loop around it until a deadline. A negative status_ means the child has not been reaped yet;
 * whichever method reaps it stores the decoded status, and the others rely on that. RunHeadless
 * shares the argument building and child setup but keeps its own loop over pipes.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Folders that hold copies of programs for another user, removed when the tests end.
class ReachableCopies {
 public:
  // Runs when the test process exits, since the one instance is a static in Argv. Children that
  // fail to start leave by _exit, which skips static destructors, so they cannot delete the
  // copies. The error code keeps a failed removal from throwing here.
  ~ReachableCopies() {
    std::error_code ec;
    for (const auto& [program, copy] : copies_) {
      std::filesystem::remove_all(std::filesystem::path(copy).parent_path(), ec);
    }
  }
  // A copy of `program` that any user may reach and run: the checkout may lie in a folder that
  // only its owner may enter (a home folder of mode 0700, or one that mktemp -d made).
  const std::string& For(const std::string& program) {
    // One copy per program path for the whole test process; later runs reuse it.
    auto found = copies_.find(program);
    if (found != copies_.end()) return found->second;
    std::string folder = "/tmp/talquil-run.XXXXXX";
    // mkdtemp fills in the X's in place and makes the folder 0700, so the chmod is what lets
    // another user in.
    if (mkdtemp(folder.data()) == nullptr || chmod(folder.c_str(), 0755) != 0) {
      throw std::runtime_error("no folder for a copy of " + program);
    }
    const std::string copy = folder + "/" + std::filesystem::path(program).filename().string();
    std::filesystem::copy_file(program, copy);
    if (chmod(copy.c_str(), 0755) != 0) throw std::runtime_error("cannot chmod " + copy);
    // Map nodes do not move on later inserts, so the returned reference stays good.
    return copies_.emplace(program, copy).first->second;
  }

 private:
  std::map<std::string, std::string> copies_;
};

// Builds launcher, launcher arguments, program, arguments and a closing null, in that order. The
// pointers lead into `args`, `options` and the two out strings, so all four must live, unchanged,
// until execv. With launcher "/usr/bin/wine", program "/x/t.exe" and one argument "a" the result
// is {"/usr/bin/wine", "/x/t.exe", "a", null}. execv does not search PATH, so the first entry has
// to be a path.
std::vector<char*> Argv(const std::vector<std::string>& args, const StartOptions& options,
                        std::string& launcher, std::string& program) {
  program = options.program.empty() ? TalquilPath() : options.program;
  // The same condition under which Prepare changes the user: without root there is no change and
  // the program runs from where it is.
  if (options.as_nobody && geteuid() == 0) {
    static ReachableCopies copies;
    program = copies.For(program);
  }
  launcher = options.launcher;
  std::vector<char*> argv;
  if (!launcher.empty()) argv.push_back(launcher.data());
  for (const std::string& a : options.launcher_args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(program.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// An exit code of 3 gives 3 and death by SIGKILL (9) gives 1009. Exit codes end at 255, so the two
// ranges cannot meet, and no ended process gives a negative number.
int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 1000 + WTERMSIG(raw);
  return -1;
}

// Reads whatever `fd` has now into `into`; false once it is closed.
bool Drain(int fd, std::string& into) {
  // `fd` must be non-blocking, or the read after the last byte would hang.
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only EAGAIN means open but empty. End of file on a pipe gives 0, and a terminal whose other
    // side is closed gives an error such as EIO; both count as closed.
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

// A non-empty TALQUIL in the environment wins over the path built in.
std::string TalquilPath() {
  const char* env = std::getenv("TALQUIL");
  return env && *env ? env : TALQUIL_PATH;
}

// In the child, before the program starts: what `options` asks of its surroundings.
void Prepare(const StartOptions& options) {
  // An xterm in a UTF-8 locale, unless the test says otherwise.
  setenv("TERM", "xterm", 1);
  setenv("LANG", "C.UTF-8", 1);
  // Both outrank LANG, so a value inherited from the tester's shell would undo the locale set
  // above.
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  // Applied after the defaults, so a test can replace any of them.
  for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
  // An ignored signal stays ignored across execv, so the program starts with it that way.
  if (options.ignore_hangup) signal(SIGHUP, SIG_IGN);
  if (options.ignore_stop) signal(SIGTSTP, SIG_IGN);
  if (options.address_space_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                       static_cast<rlim_t>(options.address_space_limit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (options.as_nobody && geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    // Group first: once the user is no longer root, setgid would be refused.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(122);
  }
  for (const int fd : options.closed) close(fd);
}

// The job of the shell below, for its signal handlers.
volatile pid_t g_job = 0;

// As a shell does for `bg` and `fg`: SIGUSR1 takes the terminal back for the shell, SIGUSR2
// hands it to the job.
extern "C" void ShellTakesTerminal(int) {
  // Called from the background, tcsetpgrp raises SIGTTOU; ExecAsJob ignores that signal, so the
  // call goes through instead of stopping the shell.
  tcsetpgrp(STDIN_FILENO, getpgrp());
}
extern "C" void ShellGivesTerminal(int) {
  tcsetpgrp(STDIN_FILENO, g_job);
}

// Starts the program as a job of this session, as a shell does: in a process group of its
// own, in the terminal's foreground or not, while this process stays in the session, tells
// the job's process number on `tell` and passes on how the job ended.
[[noreturn]] void ExecAsJob(char* const* argv, bool foreground, int tell) {
  signal(SIGTTOU, SIG_IGN);  // a shell may hand the terminal to its job
  struct sigaction act {};
  sigemptyset(&act.sa_mask);
  // Lets the waitpid below carry on after a handler has run.
  act.sa_flags = SA_RESTART;
  act.sa_handler = ShellTakesTerminal;
  sigaction(SIGUSR1, &act, nullptr);
  act.sa_handler = ShellGivesTerminal;
  sigaction(SIGUSR2, &act, nullptr);
  const pid_t job = fork();
  if (job == 0) {
    // Parent and child both set the group, so it exists whichever of them runs first after the
    // fork.
    setpgid(0, 0);
    if (foreground) tcsetpgrp(STDIN_FILENO, getpgrp());
    // Back to the default only after the terminal is taken; left ignored, it would be passed on to
    // the program through execv.
    signal(SIGTTOU, SIG_DFL);
    execv(argv[0], argv);
    _exit(121);
  }
  setpgid(job, job);
  g_job = job;
  if (foreground) tcsetpgrp(STDIN_FILENO, job);
  // Sent after the handlers and g_job are in place, so a test that knows the job's number may
  // signal this shell at once.
  if (write(tell, &job, sizeof job) != sizeof job) _exit(124);
  close(tell);
  int raw = 0;
  // Without WUNTRACED a stopped job does not end this wait; only its end does.
  while (waitpid(job, &raw, 0) < 0 && errno == EINTR) {
  }
  // Dies of the same signal as the job, so the test decodes the same status as if it had started
  // the program directly. 123 remains for the case where the raise did not end this process.
  if (WIFSIGNALED(raw)) {
    signal(WTERMSIG(raw), SIG_DFL);
    raise(WTERMSIG(raw));
  }
  _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 123);
}

// Child failures before the program runs show as exit codes: 119 for the terminal, 120 for the
// folder, 121 for execv, 122 for the change of user, 124 for telling the job's number.
PtySession::PtySession(const std::vector<std::string>& args, const std::string& cwd,
                       const StartOptions& options)
    : screen_(options.columns, options.rows, !options.eight_bit_terminal) {
  int out_pipe[2];
  int job_pipe[2];
  // Close-on-exec keeps stray pipe ends out of the program; the copy dup2 makes for standard
  // output loses the flag and stays open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(job_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::string launcher;
  std::string program;
  // Done before the fork, so a failed copy throws in the test rather than in the child.
  std::vector<char*> argv = Argv(args, options, launcher, program);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(options.columns);
  ws.ws_row = static_cast<unsigned short>(options.rows);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("no pty");
  // Taken before the fork, while no program can have changed the modes; ModesAsAtStart compares
  // with these.
  tcgetattr(master_, &initial_modes_);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave) != 0) _exit(119);
    // After login_tty, which puts the terminal on descriptors 0 to 2. Standard error stays on the
    // terminal.
    if (!options.output_on_terminal) dup2(out_pipe[1], STDOUT_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(120);
    Prepare(options);
    if (options.as_job || options.background) {
      ExecAsJob(argv.data(), !options.background, job_pipe[1]);
    }
    execv(argv[0], argv.data());
    _exit(121);
  }
  // While this process held the slave or a pipe's write end, the reads below and in Drain would
  // never see the end.
  close(slave);
  close(out_pipe[1]);
  close(job_pipe[1]);
  if (options.as_job || options.background) {
    // Blocks until the shell tells the number. If it ends first, the pipe closes, the read comes
    // up short and job_ is -1.
    if (read(job_pipe[0], &job_, sizeof job_) != sizeof job_) job_ = -1;
  }
  close(job_pipe[0]);
  out_ = out_pipe[0];
  slave_name_ = ptsname(master_);
  background_ = options.terminal_background;
  answers_nothing_ = options.answers_nothing;
  answer_after_ms_ = options.answer_after_ms;
  answers_after_frame_ = options.answers_after_frame;
  if (options.shell_holds_terminal) {
    // A slave held open here, as a shell holds its terminal, keeps unread input alive after the
    // program has ended.
    shell_fd_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

// Bytes typed but not yet read by the program, or -1 on failure. Asked on the slave, because the
// master would count the program's output instead. O_NOCTTY keeps the terminal from becoming the
// test's own.
int PtySession::InputWaiting() const {
  const int slave = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) return -1;
  int waiting = 0;
  const int asked = ioctl(slave, FIONREAD, &waiting);
  close(slave);
  return asked == 0 ? waiting : -1;
}

std::string PtySession::LeftForTheShell() {
  if (shell_fd_ < 0) throw std::runtime_error("the shell does not hold the terminal");
  termios modes{};
  tcgetattr(shell_fd_, &modes);
  // Key by key: a line mode would hold back what has no line end.
  termios keys = modes;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With both at 0 a read returns at once, with 0 bytes when nothing is left, which ends the loop.
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  // TCSANOW leaves the queued input alone; a flushing change would throw away what is to be read.
  tcsetattr(shell_fd_, TCSANOW, &keys);
  std::string left;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(shell_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    left.append(buffer, static_cast<std::size_t>(n));
  }
  tcsetattr(shell_fd_, TCSANOW, &modes);
  return left;
}

PtySession::~PtySession() {
  // Only an unreaped child is killed, as a reaped number may belong to another process by now. The
  // job goes first, because killing its shell would leave it running.
  if (status_ < 0 && pid_ > 0) {
    if (job_ > 0) kill(job_, SIGKILL);
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
  }
  if (master_ >= 0) close(master_);
  if (out_ >= 0) close(out_);
  if (shell_fd_ >= 0) close(shell_fd_);
}

void PtySession::Pump(int timeout_ms) {
  // Held answers come due by time alone, so they are looked at even when the program sends
  // nothing.
  AnswerWhenDue();
  pollfd fds[2];
  nfds_t n = 0;
  if (!master_done_) fds[n++] = {master_, POLLIN, 0};
  if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
  if (n == 0 || poll(fds, n, timeout_ms) <= 0) return;
  if (!master_done_) {
    std::string got;
    const bool open = Drain(master_, got);
    if (!got.empty()) {
      raw_ += got;
      screen_.Feed(got);
      // After the feed, so that a wait for the first frame judges a screen that includes these
      // bytes.
      Answer();
    }
    // Until the child is reaped, a closed terminal is not taken as final: some process may still
    // open it again.
    if (!open && status_ >= 0) master_done_ = true;
  }
  if (out_ >= 0 && !Drain(out_, out_text_)) {
    close(out_);
    out_ = -1;
  }
}

// Finds the background colour and device attributes queries in raw_ and answers them in the order
// asked. Searching the whole stream from answered_to_ also catches a query split over two reads.
void PtySession::Answer() {
  if (answers_nothing_) return;
  for (;;) {
    const std::size_t colour = raw_.find("\x1b]11;?\x1b\\", answered_to_);
    const std::size_t attributes = raw_.find("\x1b[c", answered_to_);
    // npos is the largest value, so the minimum is the query that was found, or npos when neither
    // was.
    const std::size_t next = std::min(colour, attributes);
    if (next == std::string::npos) break;
    std::string answer;
    if (next == colour) {
      // With no background set the colour query is passed over in silence, yet counted as handled.
      if (!background_.empty()) answer = "\x1b]11;" + background_ + "\x1b\\";
      // One past the query's first byte is enough to keep it from matching again: a query at 10
      // makes the next search start at 11.
      answered_to_ = colour + 1;
    } else {
      answer = "\x1b[?62;22c";
      answered_to_ = attributes + 1;
    }
    if (answer.empty()) continue;
    if (answer_after_ms_.empty() && !answers_after_frame_) {
      SendAnswer(answer);
      continue;
    }
    const auto now = Clock::now();
    // Each delay sends its own copy: {0, 200} answers at once and again after 200 ms. With no
    // delays but a wait for the frame, a single 0 holds the answer until something shows.
    for (const int ms : answer_after_ms_.empty() ? std::vector<int>{0} : answer_after_ms_) {
      held_answers_.push_back({now + std::chrono::milliseconds(ms), answer});
    }
  }
  AnswerWhenDue();
}

void PtySession::AnswerWhenDue() {
  if (held_answers_.empty()) return;
  // The first frame is seen once the screen shows anything at all.
  if (answers_after_frame_ && Dump().find_first_not_of(" \n") == std::string::npos) return;
  const auto now = Clock::now();
  for (auto held = held_answers_.begin(); held != held_answers_.end();) {
    if (held->due <= now) {
      SendAnswer(held->bytes);
      // Answers due together go out in the order they were queued; erase hands back the next one.
      held = held_answers_.erase(held);
    } else {
      ++held;
    }
  }
}

void PtySession::SendAnswer(const std::string& bytes) {
  // Notes how many bytes had come from the program when this answer went out.
  answered_at_.push_back(raw_.size());
  std::string_view rest = bytes;
  while (!rest.empty() && master_ >= 0) {
    const ssize_t n = write(master_, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;  // the terminal is gone: the answer with it
    }
  }
}

// Retries while the terminal's input queue is full, without reading output meanwhile. Throws on
// other errors, as after HangUp.
void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error("write to the terminal failed");
    }
  }
}

bool PtySession::WaitForText(std::string_view text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Looked at before the clock, so bytes from the last Pump still count and a timeout of 0 tests
    // the present screen once.
    if (Dump().find(text) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    Pump(20);
  }
}

// The whole row must equal `text`, not just contain it. Row drops trailing blanks, so they are
// dropped here too: "Yes  " is compared as "Yes".
bool PtySession::WaitForRow(int row, std::string_view text, int timeout_ms) {
  std::string want(text);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (Row(row) == want) return true;
    if (Clock::now() >= deadline) return false;
    Pump(20);
  }
}

void PtySession::ReadFor(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) Pump(10);
}

void PtySession::Resize(int columns, int rows) {
  // The emulator first, so that what the program sends for its new size lands in it.
  Pump(0);
  screen_.Resize(columns, rows);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  // The kernel tells the foreground process group of the new size by SIGWINCH.
  ioctl(master_, TIOCSWINSZ, &ws);
}

// Goes in through the slave, so it passes the terminal's output processing like any program's
// text. Nothing is read until all is written, so `text` must fit the terminal's buffer.
void PtySession::WriteAsAnotherProgram(std::string_view text) {
  const int fd = open(slave_name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open the terminal");
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  close(fd);
  Pump(50);
}

// Closing the master hangs up the line. The -1 and master_done_ keep later calls, Pump above all,
// off the closed descriptor.
void PtySession::HangUp() {
  close(master_);
  master_ = -1;
  master_done_ = true;
}

// Leaves the output unread on purpose, unlike WaitExit, to see whether the program ends while
// nobody takes it. The status is kept, so a later WaitExit returns it.
bool PtySession::EndsWithoutReading(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (status_ < 0 && Clock::now() < deadline) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = DecodeStatus(raw);
      break;
    }
    usleep(5000);
  }
  return status_ >= 0;
}

char PtySession::State() const {
  // The state follows the name in parentheses: T for a stopped process.
  std::ifstream stat("/proc/" + std::to_string(pid()) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The last parenthesis, since the name may hold one itself: in "12 (a) b) T 1" the state is two
  // characters after it. A process that is gone gives '\0'.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '\0';
}

bool PtySession::WaitStopped(int timeout_ms, bool read_terminal) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    const char state = State();
    // A process that has ended can no longer stop, so waiting on is pointless.
    if (state == '\0' || state == 'Z') return false;
    if (state == 'T') return true;
    // Reading lets a program that is blocked on a full terminal get on to its stop; without it the
    // output stays where it is.
    if (read_terminal) {
      Pump(10);
    } else {
      usleep(5000);
    }
  }
  return false;
}

bool PtySession::Stopped() const {
  return State() == 'T';
}

bool PtySession::JobInForeground() const {
  // The job leads its own process group, so its process number is the group's too.
  return tcgetpgrp(master_) == job_;
}

bool PtySession::ShellTakesTerminal() {
  // For a session started as a job: only then is pid_ the shell that handles this signal. The
  // change is awaited for up to 200 times 5 ms, one second.
  kill(pid_, SIGUSR1);
  for (int i = 0; i < 200 && JobInForeground(); ++i) usleep(5000);
  return !JobInForeground();
}

bool PtySession::ShellGivesTerminal() {
  kill(pid_, SIGUSR2);
  for (int i = 0; i < 200 && !JobInForeground(); ++i) usleep(5000);
  return JobInForeground();
}

RunResult PtySession::WaitExit(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (status_ < 0) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = DecodeStatus(raw);
      break;
    }
    if (Clock::now() >= deadline) {
      // Past the deadline both are killed, and the status normally reads 1009.
      if (job_ > 0) kill(job_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
      status_ = DecodeStatus(raw);
      break;
    }
    Pump(10);
  }
  // What the program sent before it ended is still in the pipes.
  for (int i = 0; i < 50 && (!master_done_ || out_ >= 0); ++i) Pump(10);
  // The error text is empty because standard error went to the terminal, unless a test redirects
  // it.
  return RunResult{status_, out_text_, {}};
}

void PtySession::Signal(int sig) {
  kill(pid(), sig);
}

bool PtySession::ModesAsAtStart() const {
  termios now{};
  if (master_ < 0 || tcgetattr(master_, &now) != 0) return false;
  // Field by field, so that padding and the line speeds play no part.
  return now.c_iflag == initial_modes_.c_iflag && now.c_oflag == initial_modes_.c_oflag &&
         now.c_cflag == initial_modes_.c_cflag && now.c_lflag == initial_modes_.c_lflag &&
         std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(initial_modes_.c_cc));
}

void PtySession::PutModesAsAtStart() {
  tcsetattr(master_, TCSANOW, &initial_modes_);
}

bool PtySession::RawModeOn() const {
  termios modes{};
  if (master_ < 0 || tcgetattr(master_, &modes) != 0) return false;
  // Not the opposite of EchoAndLineModeOn: with echo off but line mode on, both are false.
  return !(modes.c_lflag & ECHO) && !(modes.c_lflag & ICANON) && !(modes.c_oflag & OPOST);
}

bool PtySession::EchoAndLineModeOn() const {
  termios modes{};
  if (master_ < 0 || tcgetattr(master_, &modes) != 0) return false;
  return (modes.c_lflag & ECHO) && (modes.c_lflag & ICANON) && (modes.c_iflag & ICRNL) &&
         (modes.c_oflag & OPOST);
}

RunResult RunHeadless(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input, long file_size_limit, int timeout_ms,
                      const StartOptions& options) {
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::string launcher;
  std::string program;
  std::vector<char*> argv = Argv(args, options, launcher, program);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A new session starts without a terminal, so the program cannot reach the tester's through
    // /dev/tty either.
    setsid();  // no controlling terminal
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(options.error_with_output ? out_pipe[1] : err_pipe[1], STDERR_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(120);
    if (file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
      // Limits regular files only; the pipes are not affected.
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // After the dup2 calls, so that descriptors listed as closed are really closed when the
    // program starts.
    Prepare(options);
    execv(argv[0], argv.data());
    _exit(121);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A program may end without reading its input; the write then fails and the loop stops, where
  // the signal would have killed the tests.
  signal(SIGPIPE, SIG_IGN);
  std::string_view rest = input;
  while (!rest.empty()) {
    const ssize_t n = write(in_pipe[1], rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // Gives the program end of file after the input.
  close(in_pipe[1]);
  fcntl(out_pipe[0], F_SETFL, fcntl(out_pipe[0], F_GETFL) | O_NONBLOCK);
  fcntl(err_pipe[0], F_SETFL, fcntl(err_pipe[0], F_GETFL) | O_NONBLOCK);
  RunResult result;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int raw = 0;
  for (;;) {
    pollfd p[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    poll(p, 2, 10);
    // Emptied on each turn, so a program with much to say does not block on a full pipe.
    Drain(out_pipe[0], result.out);
    Drain(err_pipe[0], result.err);
    if (waitpid(pid, &raw, WNOHANG) == pid) break;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      break;
    }
  }
  // Once more after the end, for what was written between the last drain and the exit.
  Drain(out_pipe[0], result.out);
  Drain(err_pipe[0], result.err);
  close(out_pipe[0]);
  close(err_pipe[0]);
  result.status = DecodeStatus(raw);
  return result;
}

}  // namespace testing_support
