// The status panel's pure pieces: the progress row's text.

#include "userfile/status_panel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace userfile {
namespace {

// The progress row's text: the share done and the time left, in minutes from 90 s on and in
// steps of 5 s below.
TEST(ProgressTextTest, ShareAndTimeLeft) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  struct Case {
    std::int64_t done, records;
    std::chrono::steady_clock::duration elapsed;
    std::string text;
  } cases[] = {
      {1, 1000, milliseconds(10), "0 %, about 10 s left"},
      {420, 1000, seconds(210), "42 %, about 5 min left"},
      {500, 1000, seconds(89), "50 %, about 90 s left"},
      {500, 1000, seconds(44), "50 %, about 45 s left"},
      {999, 1000, seconds(10), "99 %, about 5 s left"},
      {1000, 1000, seconds(10), "100 %, about 0 s left"},
      {1200, 1000, seconds(12), "100 %, about 0 s left"},  // records appended meanwhile
      {3000, 1000, seconds(30), "100 %, about 0 s left"},  // a board grown to three times
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText(ProgressFiguresOf(c.done, c.records, c.elapsed)), c.text)
        << c.done << " of " << c.records;
  }
}

}  // namespace
}  // namespace userfile
