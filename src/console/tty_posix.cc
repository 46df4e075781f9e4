// The terminal on a descriptor: termios, the window size, writes that never wait.

#include "console/tty_posix.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

#include "console/background_reply.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/terminal.h"
#include "host/process.h"

namespace console {
namespace {

// How long one wait for the terminal to drain may last before `stop` is asked again.
constexpr int kDrainSliceMs = 100;
// How long a terminal may take to answer the question of its background: a round trip over a
// slow link. Only a run that ends sooner waits for the answers, so that none is left for the
// shell to read; a terminal that answers later still has its answers read, wherever they come.
constexpr int kAnswerWaitMs = 500;
// How long the answers are owed to a terminal that says nothing. One that has not begun to
// answer by then answers nothing (a bare pseudo-terminal, some serial terminals): a pass stops
// reading what is typed meanwhile, which is the shell's once it ends, and an Escape acts at once
// again.
constexpr int kAnswersOwedMs = 2000;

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

bool Tty::AwaitingAnswers() {
  // Only a terminal that has said nothing by then answers nothing: one that began to answer
  // sends the rest in order.
  if (keys_.AwaitingAnswers() && !began_to_answer_ && host::Clock::now() >= answers_given_up_) {
    keys_.GiveUpAnswers();
  }
  return keys_.AwaitingAnswers();
}

KeyRead Tty::ReadKey(int timeout_ms, const std::function<int(int)>& read_byte) {
  (void)AwaitingAnswers();
  const auto deadline = host::Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const KeyRead read = keys_.Read(timeout_ms, read_byte);
    if (read.status != KeyStatus::kInterrupted) return read;
    const std::optional<TerminalAnswer> answer = keys_.TakeAnswer();
    // Something happened to the terminal, or its answer changed how the screen is drawn:
    // either way the console looks at the screen again.
    if (!answer || Heard(*answer)) return read;
    if (timeout_ms >= 0) {
      timeout_ms = host::MsUntil(deadline);
      if (timeout_ms == 0) return {KeyStatus::kTimedOut};
    }
  }
}

int Tty::ReadByte(int timeout_ms, const std::function<bool()>& interrupted) {
  return host::ReadByteFrom(fd_, timeout_ms, [this, &interrupted] {
    output_.SendHeld();
    return interrupted();
  });
}

void Tty::DiscardInput() {
  keys_.Discard();
  tcflush(fd_, TCIFLUSH);
}

void Tty::AskBackground() {
  output_.Send(kAskBackground);
  if (output_.gone()) return;
  const host::Clock::time_point asked = host::Clock::now();
  answers_due_ = asked + std::chrono::milliseconds(kAnswerWaitMs);
  answers_given_up_ = asked + std::chrono::milliseconds(kAnswersOwedMs);
  began_to_answer_ = false;
  keys_.AwaitAnswers();
}

void Tty::DrawOnBlack() {
  on_black_ = true;
  output_.DrawOnBlack();
}

bool Tty::Heard(const TerminalAnswer& answer) {
  began_to_answer_ = true;
  // Only a light background changes the screen; a dark one, or a colour not understood, is
  // drawn as the terminal has it.
  if (answer.kind != TerminalAnswer::Kind::kBackground || on_black_) return false;
  if (!LightBackground(answer.colour).value_or(false)) return false;
  DrawOnBlack();
  return true;
}

void Tty::Listen(host::Clock::time_point deadline, const std::function<bool()>& stop) {
  while (AwaitingAnswers() && !input_gone_ && !stop()) {
    const auto left = deadline - host::Clock::now();
    if (left <= host::Clock::duration::zero()) return;
    // In slices, so that a break that came just before a slice is still seen soon.
    const auto slice =
        std::min<host::Clock::duration>(left, std::chrono::milliseconds(kDrainSliceMs));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count();
    const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd p{fd_, static_cast<short>(POLLIN | (output_.SendHeld() ? POLLOUT : 0)), 0};
    if (ppoll(&p, 1, &wait, nullptr) <= 0) continue;
    if ((p.revents & POLLOUT) != 0) output_.SendHeld();
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !HearWaiting()) input_gone_ = true;
  }
}

bool Tty::HearWaiting() {
  // A byte at a time, so that once the answers are in, what follows them is left unread (it is
  // the shell's after a pass); the answers come once, so the reads are few.
  while (keys_.AwaitingAnswers()) {
    unsigned char b = 0;
    const ssize_t n = read(fd_, &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) return false;
    const std::optional<TerminalAnswer> answer = keys_.Hear(b);
    if (answer) Heard(*answer);
  }
  return true;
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
