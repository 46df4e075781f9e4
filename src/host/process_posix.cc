// The process on a POSIX system: arguments, standard streams, the break signals, sleeping and
// the end.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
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
// A write to standard output found nobody reading it.
bool g_reader_gone = false;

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

bool StandardInputIsATerminal() {
  return isatty(STDIN_FILENO) == 1;
}

IoResult WriteStandardOutput(std::string_view bytes) {
  // What goes to the null device in place of a closed standard output is lost: as the write
  // to the closed descriptor would have been refused, so is this one.
  if (g_output_closed) return IoResult::Refused(EBADF);
  // Nobody will read what comes after: it is not written, and fails as the first write did.
  if (g_reader_gone) return IoResult::Refused(EPIPE);
  const IoResult result = WriteAllTo(STDOUT_FILENO, bytes);
  if (!result.ok() && errno == EPIPE) g_reader_gone = true;
  return result;
}

bool OutputReaderGone() {
  return g_reader_gone;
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

void RaiseWithItsOwnAction(int sig) {
  (void)std::signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  (void)raise(sig);
}

void EndProcess(int status) {
  // The end a filter's reader expects of it, whatever the program was started with.
  if (status == kReaderGoneStatus) RaiseWithItsOwnAction(SIGPIPE);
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

namespace {

// The whole of a small file of the system's (up to 1 MiB), "" where it cannot be read.
std::string SmallFile(const std::string& name) {
  std::string text;
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char block[4096];
  for (ssize_t n = 0; text.size() < (std::size_t{1} << 20) &&
                      ((n = read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR));) {
    if (n > 0) text.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// The number that follows `key` in `text`, where it does.
std::optional<long long> NumberAfter(std::string_view text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  long long value = 0;
  std::size_t digits = at + key.size();
  const std::size_t first = digits;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    value = value * 10 + (text[digits] - '0');
  }
  if (digits == first) return std::nullopt;
  return value;
}

// When process `pid` started, where the system says so (Linux's /proc): the machine's start
// and the clock ticks from it to the process's.
std::optional<std::chrono::sys_seconds> StartOf(pid_t pid) {
  const std::string stat = SmallFile("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the program's name, which may hold blanks and parentheses itself: the
  // start is the 20th of them (the 22nd of the line).
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::string_view fields = std::string_view(stat).substr(name_end + 1);
  for (int field = 0; field < 19; ++field) {
    const std::size_t blank = fields.find(' ', 1);
    if (blank == std::string_view::npos) return std::nullopt;
    fields.remove_prefix(blank);
  }
  const std::optional<long long> ticks = NumberAfter(fields, " ");
  const std::optional<long long> boot = NumberAfter(SmallFile("/proc/stat"), "\nbtime ");
  const long per_second = sysconf(_SC_CLK_TCK);
  if (!ticks || !boot || per_second <= 0) return std::nullopt;
  return std::chrono::sys_seconds{std::chrono::seconds{*boot + *ticks / per_second}};
}

// Whether process `pid` has ended and waits only for its parent to hear of it (a zombie),
// where the system says so (Linux's /proc): it writes nothing more, and holds no file.
bool EndedUnheard(pid_t pid) {
  const std::string stat = SmallFile("/proc/" + std::to_string(pid) + "/stat");
  // Its state stands just after the program's name, which may hold parentheses itself.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || stat.size() < name_end + 3) return false;
  const char state = stat[name_end + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace

bool ProcessRunning(unsigned long number, std::optional<std::chrono::sys_seconds> running_at) {
  const auto pid = static_cast<pid_t>(number);
  if (pid <= 0 || static_cast<unsigned long>(pid) != number) return false;
  // Another account's process may not be signalled, and is there all the same.
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  if (EndedUnheard(pid)) return false;
  if (!running_at) return true;
  // A second's slack for the machine's start, which the system gives in whole seconds.
  const std::optional<std::chrono::sys_seconds> started = StartOf(pid);
  return !started || *started <= *running_at + std::chrono::seconds{1};
}

}  // namespace host
