#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Argv(const std::vector<std::string>& args, std::string& program) {
  program = TalquilPath();
  std::vector<char*> argv{program.data()};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 1000 + WTERMSIG(raw);
  return -1;
}

// Reads whatever `fd` has now into `into`; false once it is closed.
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

std::string TalquilPath() {
  const char* env = std::getenv("TALQUIL");
  return env && *env ? env : TALQUIL_PATH;
}

PtySession::PtySession(const std::vector<std::string>& args, const std::string& cwd, int columns,
                       int rows)
    : screen_(columns, rows) {
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::string program;
  std::vector<char*> argv = Argv(args, program);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(120);
    setenv("TERM", "xterm", 1);
    execv(argv[0], argv.data());
    _exit(121);
  }
  close(out_pipe[1]);
  out_ = out_pipe[0];
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    int raw = 0;
    waitpid(pid_, &raw, 0);
  }
  if (master_ >= 0) close(master_);
  if (out_ >= 0) close(out_);
}

void PtySession::Pump(int timeout_ms) {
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
    }
    if (!open && status_ >= 0) master_done_ = true;
  }
  if (out_ >= 0 && !Drain(out_, out_text_)) {
    close(out_);
    out_ = -1;
  }
}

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
    if (Dump().find(text) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    Pump(20);
  }
}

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

void PtySession::Settle(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) Pump(10);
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
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
      status_ = DecodeStatus(raw);
      break;
    }
    Pump(10);
  }
  // What the program sent before it ended is still in the pipes.
  for (int i = 0; i < 50 && (!master_done_ || out_ >= 0); ++i) Pump(10);
  return RunResult{status_, out_text_};
}

void PtySession::Signal(int sig) {
  kill(pid_, sig);
}

bool PtySession::EchoAndLineModeOn() const {
  termios modes{};
  if (master_ < 0 || tcgetattr(master_, &modes) != 0) return false;
  return (modes.c_lflag & ECHO) && (modes.c_lflag & ICANON) && (modes.c_iflag & ICRNL) &&
         (modes.c_oflag & OPOST);
}

RunResult RunHeadless(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input, long file_size_limit, int timeout_ms) {
  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::string program;
  std::vector<char*> argv = Argv(args, program);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();  // no controlling terminal
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(120);
    if (file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(121);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  signal(SIGPIPE, SIG_IGN);
  std::string_view rest = input;
  while (!rest.empty()) {
    const ssize_t n = write(in_pipe[1], rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  close(in_pipe[1]);
  fcntl(out_pipe[0], F_SETFL, fcntl(out_pipe[0], F_GETFL) | O_NONBLOCK);
  RunResult result;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int raw = 0;
  for (;;) {
    pollfd p{out_pipe[0], POLLIN, 0};
    poll(&p, 1, 10);
    Drain(out_pipe[0], result.out);
    if (waitpid(pid, &raw, WNOHANG) == pid) break;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      break;
    }
  }
  Drain(out_pipe[0], result.out);
  close(out_pipe[0]);
  result.status = DecodeStatus(raw);
  return result;
}

}  // namespace testing_support
