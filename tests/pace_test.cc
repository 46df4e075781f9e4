#include "console/pace.h"

#include <gtest/gtest.h>

#include <chrono>

namespace console {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

// Times in microseconds from an arbitrary start.
Clock::time_point At(long us) {
  return Clock::time_point{} + std::chrono::hours(1) + microseconds(us);
}

TEST(PauseEndTest, KeepsThePaceWithoutEverPausingLessThanNineTenths) {
  struct Case {
    const char* what;
    long now;
    long last;  // -1: no pause before
    long end;
  } cases[] = {
      {"the first pause", 0, -1, 10000},
      {"an overrun of 150 us is taken off the next pause", 10150, 10000, 20000},
      {"work of 1 ms between pauses still keeps the pace", 11000, 10000, 20000},
      {"a late pause is made up for by 1 ms at most", 15000, 10000, 24000},
      {"long after the last pause, a whole pause", 900000, 10000, 910000},
  };
  for (const Case& c : cases) {
    const Clock::time_point last = c.last < 0 ? Clock::time_point{} : At(c.last);
    EXPECT_EQ(PauseEnd<Clock>(At(c.now), last, 10), At(c.end)) << c.what;
  }
}

// However the work between them varies, N pauses end no sooner than N x 10 ms after the
// first began, and none is shorter than 9 ms.
TEST(PauseEndTest, NPausesNeverTakeLessThanNTimesTheirLength) {
  Clock::time_point last{};
  const Clock::time_point start = At(0);
  Clock::time_point now = start;
  for (int i = 1; i <= 1000; ++i) {
    const Clock::time_point end = PauseEnd<Clock>(now, last, 10);
    EXPECT_GE(end - now, microseconds(9000)) << i;
    EXPECT_GE(end - start, microseconds(10000L * i)) << i;
    last = end;
    now = end + microseconds((i * 7919) % 3000);  // the overrun and the work of a record
  }
}

}  // namespace
}  // namespace console
