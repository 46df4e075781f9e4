// The one place that knows termios, the controlling terminal and job control.

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ansi_output.h"
#include "console/key_reader.h"
#include "console/terminal.h"
#include "host/process.h"

namespace console {
namespace {

using host::Clock;

// How long one wait may last before the break and the terminal's events are looked at again.
constexpr int kWaitSliceMs = 100;

// Signal handlers only note what happened; the program acts on it at its next step.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_resized = 0;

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

// Without SA_RESTART, so that a wait wakes up for the signal.
void Catch(int sig, void (*handler)(int)) {
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;
  sigaction(sig, &act, nullptr);
}

bool EventsPending() {
  return g_stop || g_continued || g_resized;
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

// The terminal's descriptor as a line: writes that never wait.
class TtyLine final : public TerminalLine {
 public:
  explicit TtyLine(int fd) : fd_(fd) {}
  long WriteSome(std::string_view bytes) override {
    for (;;) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      return errno == EAGAIN ? 0 : -1;
    }
  }
  void AwaitRoom(int ms) override {
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, ms);
  }

 private:
  int fd_;
};

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int fd, const termios& saved, Charset charset)
      : fd_(fd), saved_(saved), line_(fd), output_(line_, charset), keys_(charset) {
    // Stop requests from outside, resizing and continuing after a stop are followed.
    if (!host::InheritedAsIgnored(SIGTSTP)) Catch(SIGTSTP, OnStopSignal);
    Catch(SIGCONT, OnContinueSignal);
    Catch(SIGWINCH, OnResizeSignal);
    TakeRawMode();
  }
  ~PosixTerminal() override {
    GiveBack();
    close(fd_);
  }

  TerminalSize Size() override {
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      rows_ = ws.ws_row;
      return {ws.ws_col, ws.ws_row};
    }
    rows_ = TerminalSize{}.rows;
    return {};
  }
  bool ShowsScreen() const override { return !output_.gone() && !background_; }
  void MakeRoom(int columns, int rows) override { output_.Reserve(columns, rows); }

  bool Present(const Screen& screen) override {
    // In the background nothing is shown: once in the foreground again all is repainted.
    return !ShowsScreen() || output_.Present(screen, rows_);
  }
  KeyRead ReadKey(int timeout_ms) override {
    if (output_.gone()) return {KeyStatus::kEnded};
    return keys_.Read(timeout_ms, [this](int ms) { return ReadByte(ms); });
  }
  void DiscardInput() override {
    // A flush from the background would stop the program (SIGTTOU); there the typed keys are
    // the shell's anyway.
    if (OwnsTerminal()) tcflush(fd_, TCIFLUSH);
  }
  void WaitUntil(Clock::time_point deadline) override {
    // Held bytes go out while the program waits anyway.
    while (!background_ && output_.Busy() && !host::BreakRequested()) {
      const int left = host::MsUntil(deadline);
      if (left == 0) return;
      line_.AwaitRoom(left);
    }
    host::SleepUntil(deadline);
  }
  TerminalEvents TakeEvents() override {
    TerminalEvents events;
    events.stop_requested = g_stop != 0;
    events.resized = g_resized != 0;
    bool continued = g_continued != 0;
    g_stop = 0;
    g_resized = 0;
    g_continued = 0;
    if (continued || background_) continued = FollowForeground() || continued;
    // Whatever the terminal showed is unknown after a continue or a resize.
    if (continued || events.resized) output_.Invalidate();
    return events;
  }
  void Suspend() override {
    // The shell's modes at once, without waiting for a terminal that may not drain: what is
    // held stays held.
    if (!background_ && !output_.gone()) TakeShellModes();
    (void)std::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    (void)raise(SIGTSTP);
    // Here the program has been continued.
    Catch(SIGTSTP, OnStopSignal);
    g_stop = 0;
    g_continued = 0;
    (void)FollowForeground();
    output_.Invalidate();
  }
  void Finish(const Screen& screen) override {
    if (finished_) return;
    finished_ = true;
    // A break that came with a continue in the background ends the program before it has
    // seen that it was continued: the terminal's foreground tells.
    if (ShowsScreen() && InForeground()) {
      const auto stop = [] { return host::BreakRequested(); };
      output_.Drain(stop, kWaitSliceMs);
      (void)output_.Present(screen, rows_);
      output_.Drain(stop, kWaitSliceMs);
    }
    GiveBack();
  }

 private:
  bool InForeground() const { return tcgetpgrp(fd_) == getpgrp(); }
  // True while the program may write on the terminal and change its modes: not continued in
  // the background, and its process group the terminal's foreground now.
  bool OwnsTerminal() const { return !background_ && !output_.gone() && InForeground(); }

  // The next typed byte, waiting at most `timeout_ms` (negative: no limit); a terminal event
  // ends the wait, and held output goes out meanwhile. Keys cannot be read in the background:
  // there it waits, without stopping and without a time limit, until the program is in the
  // foreground again.
  int ReadByte(int timeout_ms) {
    while (background_) {
      if (host::BreakRequested()) return host::kByteBroken;
      if (EventsPending() || InForeground()) return host::kByteInterrupted;
      poll(nullptr, 0, kWaitSliceMs);
    }
    return host::ReadByteFrom(fd_, timeout_ms, [this] {
      output_.Busy();
      return EventsPending();
    });
  }

  // Continued, the program takes the terminal only while its process group is in the
  // terminal's foreground (fg); continued in the background (bg), it goes on without the
  // terminal: no mode change, no output, no stop. Once in the foreground again it takes raw
  // mode; true when it comes back from the background, and so must repaint the whole screen.
  bool FollowForeground() {
    if (output_.gone()) return false;
    if (!InForeground()) {
      background_ = true;
      return false;
    }
    const bool back = background_;
    background_ = false;
    // Whatever stopped the program, the shell may have put its own modes on the terminal.
    TakeRawMode();
    return back;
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

  // The terminal's own colors and modes again, without waiting for it to drain. In the
  // background the shell holds the terminal in its own modes, and touching them would stop
  // the program.
  void GiveBack() {
    if (given_back_ || background_ || !InForeground()) return;
    given_back_ = true;
    TakeShellModes();
    // What the terminal could not take at once is given up: the program is ending.
    output_.Drop();
  }

  // The terminal's own colors and the modes it had when the program took it, at once.
  void TakeShellModes() {
    output_.Send("\x1b[0m");
    tcsetattr(fd_, TCSANOW, &saved_);
    raw_taken_ = false;
  }

  int fd_;
  termios saved_;
  TtyLine line_;
  AnsiOutput output_;
  KeyReader keys_;
  int rows_ = TerminalSize{}.rows;
  bool raw_taken_ = false;
  bool finished_ = false;
  bool given_back_ = false;
  bool background_ = false;  // continued while another process group holds the terminal
};

}  // namespace

std::unique_ptr<Terminal> OpenSystemTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  termios saved{};
  // A program started in the background must not stop when it takes the terminal, so it runs
  // headless there.
  if (tcgetattr(fd, &saved) != 0 || tcgetpgrp(fd) != getpgrp()) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixTerminal>(fd, saved, LocaleCharset());
}

std::optional<Charset> StreamCharset() {
  // Asked for every name of a preview: the locale is looked at once.
  static const Charset kCharset = LocaleCharset();
  return kCharset;
}

}  // namespace console
