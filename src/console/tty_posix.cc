// The terminal on a descriptor: termios, the window size, writes that never wait.

#include "console/tty_posix.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "console/background_reply.h"
#include "console/cp437.h"
#include "console/terminal.h"
#include "host/process.h"

namespace console {
namespace {

// How long one wait for the terminal to drain may last before `stop` is asked again.
constexpr int kDrainSliceMs = 100;
// How long a terminal may take to answer the question of its background: a round trip over a
// slow link. Every terminal answers the device attributes at once, so only one that answers
// nothing at all waits this long.
constexpr int kAnswerWaitMs = 500;

}  // namespace

long TtyLine::WriteSome(std::string_view bytes) {
  for (;;) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : -1;
  }
}

void TtyLine::AwaitRoom(int ms) {
  pollfd p{fd_, POLLOUT, 0};
  poll(&p, 1, ms);
}

Tty::Tty(int fd, const termios& saved, Charset charset)
    : fd_(fd), saved_(saved), line_(fd), output_(line_, charset), keys_(charset) {}

Tty::~Tty() {
  close(fd_);
}

TerminalSize Tty::Size() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    rows_ = ws.ws_row;
    return {ws.ws_col, ws.ws_row};
  }
  rows_ = TerminalSize{}.rows;
  return {};
}

void Tty::Drain(const std::function<bool()>& stop) {
  output_.Drain(stop, kDrainSliceMs);
}

int Tty::ReadByte(int timeout_ms, const std::function<bool()>& interrupted) {
  if (!typed_ahead_.empty()) {
    const auto b = static_cast<unsigned char>(typed_ahead_.front());
    typed_ahead_.erase(0, 1);
    return b;
  }
  return host::ReadByteFrom(fd_, timeout_ms, [this, &interrupted] {
    output_.SendHeld();
    return interrupted();
  });
}

void Tty::DiscardInput() {
  typed_ahead_.clear();
  tcflush(fd_, TCIFLUSH);
}

bool Tty::AskLightBackground() {
  const auto deadline = host::Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  std::string_view ask = kAskBackground;
  while (!ask.empty()) {
    const long n = line_.WriteSome(ask);
    if (n < 0) return false;
    ask.remove_prefix(static_cast<std::size_t>(n));
    if (ask.empty()) break;
    if (host::MsUntil(deadline) == 0) return false;
    line_.AwaitRoom(host::MsUntil(deadline));
  }
  std::string answer;
  BackgroundReply reply;
  while (!reply.complete) {
    const int b = host::ReadByteFrom(fd_, host::MsUntil(deadline));
    if (b < 0) break;  // no answer in time, the line gone, or a break
    answer += static_cast<char>(b);
    reply = ReadBackgroundReply(answer);
  }
  reply = ReadBackgroundReply(answer);
  typed_ahead_ = std::move(reply.typed);
  return reply.light.value_or(false);
}

void Tty::TakeRawMode() {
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

void Tty::TakeShellModes() {
  output_.Send("\x1b[0m");
  tcsetattr(fd_, TCSANOW, &saved_);
  raw_taken_ = false;
}

}  // namespace console
