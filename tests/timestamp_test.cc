// The journal's start time, written from a pinned moment: each field in its place, whatever
// the clock says when the tests run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "host/process.h"

namespace {

// Moments whose hour, minute and second all differ, across a leap day, the end of 32-bit
// seconds, a century that is no leap year and a second before 1970; a moment part-way through
// a second gives that second.
TEST(TimestampTest, AMomentIsWrittenInUtcFieldByField) {
  const struct Case {
    std::int64_t seconds;  // since 1970-01-01T00:00:00Z
    std::int64_t milliseconds;
    const char* text;
  } cases[] = {
      {1798220409, 0, "2026-12-25T17:40:09Z"},
      {951865559, 999, "2000-02-29T23:05:59Z"},
      {0, 0, "1970-01-01T00:00:00Z"},
      {2147483648, 1, "2038-01-19T03:14:08Z"},
      {4107577890, 500, "2100-03-01T09:51:30Z"},
      {-1, 250, "1969-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    const std::chrono::system_clock::time_point when{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(c.seconds) + std::chrono::milliseconds(c.milliseconds))};
    EXPECT_EQ(host::UtcTimestamp(when), c.text) << c.seconds;
    // And read back to its whole second, as the undo reads a journal's start.
    const auto back = host::TimeOfUtcTimestamp(c.text);
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_EQ(back->time_since_epoch().count(), c.seconds) << c.text;
  }
}

// Only the form a journal's start is written in reads back as a time.
TEST(TimestampTest, OnlyAStartAsWrittenReadsBack) {
  for (const char* text :
       {"", "2026-12-25T17:40:09", "2026-12-25 17:40:09Z", "2026-13-25T17:40:09Z",
        "2026-02-30T17:40:09Z", "2026-12-25T24:00:00Z", "2026-12-25T17:60:00Z",
        "+026-12-25T17:40:09Z", "2026-12-25T17:40:09Z ", "2026-1x-25T17:40:09Z"}) {
    EXPECT_FALSE(host::TimeOfUtcTimestamp(text).has_value()) << text;
  }
}

}  // namespace
