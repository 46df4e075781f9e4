// The POSIX terminal given back however its making ends: it takes raw mode, then asks the
// terminal the colour of its background, and an allocation that fails meanwhile must not
// leave a sysop's terminal raw (a making that allocates nothing once raw mode is taken has
// nothing to fail there). Every allocation of the making is made to fail in turn, in a
// child whose controlling terminal is a pseudo-terminal's. A program of its own, as it
// replaces the allocator.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace {

// How many allocations go well before one fails; negative while none is to fail.
long g_allocations_before_failure = -1;
// The terminal being made, while it is, and how many allocations came while it was raw.
int g_watched_terminal = -1;
long g_allocations_while_raw = 0;

void* Allocate(std::size_t size) {
  termios modes{};
  if (g_watched_terminal >= 0 && tcgetattr(g_watched_terminal, &modes) == 0 &&
      (modes.c_lflag & ICANON) == 0) {
    ++g_allocations_while_raw;
  }
  if (g_allocations_before_failure == 0) {
    g_allocations_before_failure = -1;
    throw std::bad_alloc();
  }
  if (g_allocations_before_failure > 0) --g_allocations_before_failure;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}

namespace {

// What became of one making, as the child's exit status says it: made, with or without an
// allocation once raw mode was taken, or failed.
enum Made {
  kMade = 0,
  kFailedGivenBack = 1,
  kFailedLeftRaw = 2,
  kNoTerminal = 3,
  kMadeAllocatingWhileRaw = 4
};

// In the child: the pseudo-terminal `slave` made the controlling terminal, then the system's
// terminal made on it with allocation `n` (counted from 0) failing.
int MakeOnItsOwnTerminal(const std::string& slave, long n) {
  if (setsid() < 0) return kNoTerminal;
  const int fd = open(slave.c_str(), O_RDWR);
  termios before{};
  if (fd < 0 || tcgetattr(fd, &before) != 0) return kNoTerminal;
  g_allocations_before_failure = n;
  g_watched_terminal = fd;
  try {
    const std::unique_ptr<console::Terminal> terminal = console::OpenSystemTerminal();
    g_allocations_before_failure = -1;
    g_watched_terminal = -1;
    if (!terminal) return kNoTerminal;
    return g_allocations_while_raw > 0 ? kMadeAllocatingWhileRaw : kMade;
  } catch (const std::bad_alloc&) {
    g_allocations_before_failure = -1;
    g_watched_terminal = -1;
  }
  termios after{};
  if (tcgetattr(fd, &after) != 0) return kNoTerminal;
  constexpr tcflag_t kLineModes = ICANON | ECHO | ISIG;
  return (after.c_lflag & kLineModes) == (before.c_lflag & kLineModes) ? kFailedGivenBack
                                                                       : kFailedLeftRaw;
}

struct Making {
  int made = -1;
  bool asked = false;  // the terminal was asked its background: raw mode had been taken
};

// One making with allocation `n` failing, the terminal's side played here: a light
// background's answer to the question, and the device attributes' that fences it.
Making MakeWithFailure(long n) {
  Making making;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return making;
  const std::string slave = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) _exit(MakeOnItsOwnTerminal(slave, n));
  std::string sent;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) break;
    char bytes[256];
    const ssize_t got = read(master, bytes, sizeof bytes);
    // The child's end closed: it is done.
    if (got <= 0) break;
    sent.append(bytes, static_cast<std::size_t>(got));
    if (!making.asked && sent.find("\x1b[c") != std::string::npos) {
      making.asked = true;
      constexpr std::string_view kAnswer = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[?62;c";
      if (write(master, kAnswer.data(), kAnswer.size()) < 0) break;
    }
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) making.made = WEXITSTATUS(status);
  close(master);
  return making;
}

TEST(TerminalMakingTest, AnAllocationThatFailsAfterRawModeGivesTheTerminalBack) {
  int failed_after_raw_mode = 0;
  bool allocates_while_raw = false;
  for (long n = 0;; ++n) {
    const Making making = MakeWithFailure(n);
    ASSERT_NE(making.made, kNoTerminal) << "allocation " << n << ": no terminal to make";
    ASSERT_NE(making.made, -1) << "allocation " << n << ": the child did not end";
    EXPECT_NE(making.made, kFailedLeftRaw) << "allocation " << n << " left the terminal raw";
    if (making.made == kMade || making.made == kMadeAllocatingWhileRaw) {
      EXPECT_TRUE(making.asked) << "the whole making asks the terminal its background";
      allocates_while_raw = making.made == kMadeAllocatingWhileRaw;
      break;
    }
    if (making.asked) ++failed_after_raw_mode;
  }
  // Where the making allocates once raw mode is taken, each such allocation was made to fail.
  if (allocates_while_raw) {
    EXPECT_GT(failed_after_raw_mode, 0) << "no allocation failed once raw mode was taken";
  }
}

}  // namespace
