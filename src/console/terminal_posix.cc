// The one place that knows termios, the controlling terminal, job control and signals.

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console/pace.h"
#include "console/terminal.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait may last before the break and the terminal's events are looked at again.
constexpr int kWaitSliceMs = 100;

// Signal handlers only note what happened; the program acts on it at its next step.
volatile std::sig_atomic_t g_break = 0;
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_resized = 0;

extern "C" void OnBreakSignal(int) {
  g_break = 1;
}
extern "C" void OnStopSignal(int) {
  g_stop = 1;
}
// A continue also cancels a stop that was asked for and not yet acted on.
extern "C" void OnContinueSignal(int) {
  g_stop = 0;
  g_continued = 1;
}
extern "C" void OnResizeSignal(int) {
  g_resized = 1;
}

bool InheritedAsIgnored(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

// Without SA_RESTART, so that a wait wakes up for the signal.
void Catch(int sig, void (*handler)(int)) {
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;
  sigaction(sig, &act, nullptr);
}

void InstallBreakHandlers() {
  // A signal the program was started with ignored (nohup, a shell's background job) stays so.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    if (!InheritedAsIgnored(sig)) Catch(sig, OnBreakSignal);
  }
  // A file size limit or a closed standard output must show as failed writes, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

bool EventsPending() {
  return g_stop || g_continued || g_resized;
}

int MsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Sleeps until `deadline`; a break ends the sleep early.
void SleepUntil(Clock::time_point deadline) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  // The steady clock is the monotonic one, so its time points are absolute deadlines for it.
  const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (!g_break && Clock::now() < deadline) {
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
}

// The end of a pause of `ms` that starts now, in the pace of the pauses before it.
Clock::time_point PausedUntil(int ms) {
  static Clock::time_point last;
  last = PauseEnd<Clock>(Clock::now(), last, ms);
  return last;
}

// Reads one byte from `fd`, waiting at most `timeout_ms` (negative: no limit) in slices, so a
// break or a terminal event that came just before the wait is still seen at once.
int ReadOneByte(int fd, int timeout_ms, bool watch_events) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (g_break) return kReadBroken;
    if (watch_events && EventsPending()) return kReadInterrupted;
    int slice = kWaitSliceMs;
    if (timeout_ms >= 0) {
      const int left = MsUntil(deadline);
      if (left == 0) return kReadTimedOut;
      if (left < slice) slice = left;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, slice) <= 0) continue;
    unsigned char b = 0;
    const ssize_t n = read(fd, &b, 1);
    if (n == 1) return b;
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return kReadEnded;
  }
}

// A character set's name as the locale gives it, reduced for comparing: "UTF-8", "utf8" and
// "UTF8" are one.
std::string Reduced(const char* name) {
  std::string reduced;
  for (const char* c = name; c && *c; ++c) {
    if (*c != '-' && *c != '_') {
      reduced += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
  }
  return reduced;
}

// The character set of the locale the program runs in. A locale that is named but not
// installed here (a name an SSH client passed on, say) still says its character set in its
// name, as en_US.UTF-8 does.
Charset LocaleCharset() {
  std::string name;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    name = Reduced(nl_langinfo(CODESET));
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      const std::string locale = Reduced(value);
      const std::size_t dot = locale.find('.');
      if (dot != std::string::npos) name = locale.substr(dot + 1, locale.find('@') - dot - 1);
      break;
    }
  }
  if (name == "UTF8") return Charset::kUtf8;
  if (name == "ISO88591") return Charset::kLatin1;
  return Charset::kAscii;
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int fd, const termios& saved, Charset charset)
      : fd_(fd), saved_(saved), charset_(charset) {
    // Stop requests from outside, resizing and continuing after a stop are followed.
    if (!InheritedAsIgnored(SIGTSTP)) Catch(SIGTSTP, OnStopSignal);
    Catch(SIGCONT, OnContinueSignal);
    Catch(SIGWINCH, OnResizeSignal);
    TakeRawMode();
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
  bool ShowsScreen() const override { return !gone_ && !background_; }
  Charset charset() const override { return charset_; }

  void Send(std::string_view bytes) override {
    if (gone_) return;
    held_ += bytes;
    Push();
  }
  bool Busy() override {
    Push();
    return !held_.empty();
  }
  void Drain() override {
    while (!held_.empty() && !gone_ && !g_break && !background_) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, kWaitSliceMs);
      Push();
    }
  }
  int ReadByte(int timeout_ms) override {
    if (gone_) return kReadEnded;
    // Keys cannot be read in the background: wait, without stopping, until the program is in
    // the foreground again; a break is still acted on.
    while (background_) {
      if (g_break) return kReadBroken;
      if (EventsPending() || InForeground()) return kReadInterrupted;
      poll(nullptr, 0, kWaitSliceMs);
    }
    Push();
    return ReadOneByte(fd_, timeout_ms, true);
  }
  void DiscardInput() override { tcflush(fd_, TCIFLUSH); }
  void Wait(int ms) override {
    const auto deadline = PausedUntil(ms);
    // Held bytes go out while the program waits anyway.
    while (!held_.empty() && !gone_ && !g_break && !background_) {
      const int left = MsUntil(deadline);
      if (left == 0) return;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, left);
      Push();
    }
    SleepUntil(deadline);
  }
  TerminalEvents TakeEvents() override {
    TerminalEvents events;
    events.stop_requested = g_stop != 0;
    events.resized = g_resized != 0;
    events.continued = g_continued != 0;
    g_stop = 0;
    g_resized = 0;
    g_continued = 0;
    if (events.continued || background_) FollowForeground(events);
    return events;
  }
  void Suspend() override {
    // The shell's modes at once, without waiting for a terminal that may not drain: what is
    // held stays held.
    if (!background_ && !gone_) {
      held_ += "\x1b[0m";
      Push();
      tcsetattr(fd_, TCSANOW, &saved_);
      raw_taken_ = false;
    }
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);
    // Here the program has been continued.
    Catch(SIGTSTP, OnStopSignal);
    g_stop = 0;
    g_continued = 0;
    TerminalEvents events;
    FollowForeground(events);
  }
  void Restore() override {
    if (restored_) return;
    restored_ = true;
    // In the background the shell holds the terminal in its own modes; touching them would
    // stop the program.
    if (!background_) GiveBack();
  }

 private:
  bool InForeground() const { return tcgetpgrp(fd_) == getpgrp(); }

  // Continued, the program takes the terminal only while its process group is in the
  // terminal's foreground (fg); continued in the background (bg), it goes on without the
  // terminal: no mode change, no output, no stop. Once in the foreground again it takes raw
  // mode, and the continue tells the console to repaint the whole screen.
  void FollowForeground(TerminalEvents& events) {
    if (gone_) return;
    if (!InForeground()) {
      background_ = true;
      return;
    }
    if (background_) {
      background_ = false;
      events.continued = true;
    }
    // Whatever stopped the program, the shell may have put its own modes on the terminal.
    TakeRawMode();
  }

  void TakeRawMode() {
    termios now{};
    // The modes to give back are the ones the terminal has when the program takes it.
    if (tcgetattr(fd_, &now) == 0 && !raw_taken_) saved_ = now;
    termios raw = saved_;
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
    tcsetattr(fd_, TCSANOW, &raw);
    raw_taken_ = true;
  }

  // The terminal's own colors and modes again, without waiting for it to drain.
  void GiveBack() {
    if (!gone_) {
      held_ += "\x1b[0m";
      Push();
    }
    held_.clear();
    tcsetattr(fd_, TCSANOW, &saved_);
    raw_taken_ = false;
  }

  // Sends as much of the held bytes as the terminal takes now; nothing from the background.
  void Push() {
    while (!held_.empty() && !gone_ && !background_) {
      const ssize_t n = write(fd_, held_.data(), held_.size());
      if (n > 0) {
        held_.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        return;
      } else {
        // The terminal went away (a hang-up): the run goes on headless.
        gone_ = true;
        held_.clear();
      }
    }
  }

  int fd_;
  termios saved_;
  Charset charset_;
  std::string held_;
  bool gone_ = false;
  bool raw_taken_ = false;
  bool restored_ = false;
  bool background_ = false;  // continued while another process group holds the terminal
};

class HeadlessTerminal final : public Terminal {
 public:
  TerminalSize Size() override { return {}; }
  bool ShowsScreen() const override { return false; }
  Charset charset() const override { return Charset::kUtf8; }
  void Send(std::string_view) override {}
  bool Busy() override { return false; }
  void Drain() override {}
  int ReadByte(int timeout_ms) override { return ReadOneByte(STDIN_FILENO, timeout_ms, false); }
  void DiscardInput() override {}
  void Wait(int ms) override { SleepUntil(PausedUntil(ms)); }
  TerminalEvents TakeEvents() override { return {}; }
  void Suspend() override {}
  void Restore() override {}
};

bool TerminalCannotPlaceTheCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

}  // namespace

std::unique_ptr<Terminal> OpenTerminal() {
  InstallBreakHandlers();
#ifdef PR_SET_TIMERSLACK
  // The pauses are short and many: let them end when they are due, not up to 50 us late.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  if (TerminalCannotPlaceTheCursor()) return std::make_unique<HeadlessTerminal>();
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::make_unique<HeadlessTerminal>();
  termios saved{};
  // A program started in the background must not stop when it takes the terminal, so it runs
  // headless there.
  if (tcgetattr(fd, &saved) != 0 || tcgetpgrp(fd) != getpgrp()) {
    close(fd);
    return std::make_unique<HeadlessTerminal>();
  }
  return std::make_unique<PosixTerminal>(fd, saved, LocaleCharset());
}

bool BreakRequested() {
  return g_break != 0;
}

}  // namespace console
