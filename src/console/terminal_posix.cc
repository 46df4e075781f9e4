// The one place that knows termios, the controlling terminal and signals.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

#include "console/terminal.h"

namespace console {
namespace {

volatile std::sig_atomic_t g_break = 0;

extern "C" void OnBreakSignal(int) {
  g_break = 1;
}

void InstallSignalHandlers() {
  struct sigaction act {};
  act.sa_handler = OnBreakSignal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no SA_RESTART: a wait for a key must wake up for the break
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &act, nullptr);
  // A file size limit or a closed standard output must show as failed writes, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

// Waits for `fd` to be readable, at most `timeout_ms` (negative: no limit), in short slices
// so that a break that came just before the wait is still seen at once.
int WaitReadable(int fd, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (g_break) return kReadBroken;
    int slice = 100;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return kReadTimedOut;
      if (left < slice) slice = static_cast<int>(left);
    }
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, slice);
    if (n > 0) return 0;
    if (n < 0 && errno != EINTR) return kReadEnded;
  }
}

int ReadOneByte(int fd, int timeout_ms) {
  for (;;) {
    const int ready = WaitReadable(fd, timeout_ms);
    if (ready != 0) return ready;
    unsigned char b = 0;
    const ssize_t n = read(fd, &b, 1);
    if (n == 1) return b;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kReadEnded;
  }
}

void SleepMs(int ms) {
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (g_break) return;
  }
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int fd, const termios& saved) : fd_(fd), saved_(saved) {
    termios raw = saved;
    // Keys arrive one by one, unechoed and untranslated; Ctrl-S and Ctrl-Z are keys, not flow
    // control or suspend. Ctrl-C stays the break key, so it is seen even while no key is read.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG | NOFLSH;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    raw.c_cc[VINTR] = 3;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSAFLUSH, &raw);
  }
  ~PosixTerminal() override {
    Restore();
    close(fd_);
  }

  TerminalSize Size() override {
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      return {ws.ws_col, ws.ws_row};
    }
    return {};
  }
  bool Shows() const override {
    return true;
  }
  void Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 100);
      } else if (!(n < 0 && errno == EINTR)) {
        return;  // the terminal is gone; nothing more can be shown
      }
    }
  }
  int ReadByte(int timeout_ms) override {
    return ReadOneByte(fd_, timeout_ms);
  }
  void DiscardInput() override {
    tcflush(fd_, TCIFLUSH);
  }
  void Wait(int ms) override {
    SleepMs(ms);
  }
  void Restore() override {
    if (restored_) return;
    restored_ = true;
    Send("\x1b[0m\x1b[?25h");
    tcsetattr(fd_, TCSADRAIN, &saved_);
  }

 private:
  int fd_;
  termios saved_;
  bool restored_ = false;
};

class HeadlessTerminal final : public Terminal {
 public:
  TerminalSize Size() override { return {}; }
  bool Shows() const override { return false; }
  void Send(std::string_view) override {}
  int ReadByte(int timeout_ms) override { return ReadOneByte(STDIN_FILENO, timeout_ms); }
  void DiscardInput() override {}
  void Wait(int ms) override { SleepMs(ms); }
  void Restore() override {}
};

}  // namespace

std::unique_ptr<Terminal> OpenTerminal() {
  InstallSignalHandlers();
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    termios saved{};
    if (tcgetattr(fd, &saved) == 0) return std::make_unique<PosixTerminal>(fd, saved);
    close(fd);
  }
  return std::make_unique<HeadlessTerminal>();
}

bool BreakRequested() {
  return g_break != 0;
}

}  // namespace console
