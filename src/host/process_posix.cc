// The process on a POSIX system: arguments, standard streams, the break signals, sleeping and
// the end.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/codes.h"
#include "host/process.h"

#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif

namespace host {
namespace {

// How long one wait for standard input may last before the break is looked at again.
constexpr int kWaitSliceMs = 100;

// The signal handler only notes the break; the program acts on it at its next step.
volatile std::sig_atomic_t g_break = 0;

// Standard output was closed when the program started (a careless cron line's >&-).
bool g_output_closed = false;

extern "C" void OnBreakSignal(int) {
  g_break = 1;
}

IoResult WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0) {
      return kShortWrite;
    } else if (errno != EINTR) {
      return IoResult::Refused(errno);
    }
  }
  return kOk;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)};
}

void GuardStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) g_output_closed = true;
    // open gives the lowest free descriptor, which is this one.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

IoResult WriteStandardOutput(std::string_view bytes) {
  // What goes to the null device in place of a closed standard output is lost: as the write
  // to the closed descriptor would have been refused, so is this one.
  if (g_output_closed) return IoResult::Refused(EBADF);
  return WriteAllTo(STDOUT_FILENO, bytes);
}

void WriteStandardError(std::string_view bytes) {
  (void)WriteAllTo(STDERR_FILENO, bytes);  // nowhere to report to
}

bool InheritedAsIgnored(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void WatchForBreaks() {
  // A signal the program was started with ignored (nohup, a shell's background job) stays so.
  // Without SA_RESTART, so that a wait wakes up for the signal.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    if (InheritedAsIgnored(sig)) continue;
    struct sigaction act {};
    act.sa_handler = OnBreakSignal;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
  }
  // A file size limit or a closed standard output must show as failed writes, not kill us.
  (void)std::signal(SIGXFSZ, SIG_IGN);
  (void)std::signal(SIGPIPE, SIG_IGN);
#ifdef PR_SET_TIMERSLACK
  // The pauses are short and many: let them end when they are due, not up to 50 us late.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

bool BreakRequested() {
  return g_break != 0;
}

void RequestBreak() {
  g_break = 1;
}

int ReadByteFrom(int fd, int timeout_ms, const std::function<bool()>& interrupted) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (g_break) return kByteBroken;
    if (interrupted && interrupted()) return kByteInterrupted;
    int slice = kWaitSliceMs;
    if (timeout_ms >= 0) {
      const int left = MsUntil(deadline);
      if (left == 0) return kByteTimedOut;
      if (left < slice) slice = left;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, slice) <= 0) continue;
    unsigned char b = 0;
    const ssize_t n = read(fd, &b, 1);
    if (n == 1) return b;
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return kByteEnded;
  }
}

int ReadStandardInputByte(int timeout_ms) {
  return ReadByteFrom(STDIN_FILENO, timeout_ms);
}

void SleepUntil(Clock::time_point deadline) {
#if defined(TIMER_ABSTIME) && defined(CLOCK_MONOTONIC)
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  // The steady clock is the monotonic one, so its time points are absolute deadlines for it.
  const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (!g_break && Clock::now() < deadline) {
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
#else
  // Without absolute sleeps: sleep what is left, again after each signal.
  while (!g_break) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec span{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&span, nullptr);
  }
#endif
}

void EndProcess(int status) {
  _exit(status);
}

unsigned long ProcessNumber() {
  return static_cast<unsigned long>(getpid());
}

std::string MachineName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool ProcessRunning(unsigned long number) {
  const auto pid = static_cast<pid_t>(number);
  if (pid <= 0 || static_cast<unsigned long>(pid) != number) return false;
  // Another account's process may not be signalled, and is there all the same.
  return kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace host
