// The process's services that are the same on every system: time left and the time of day.

#include "host/process.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Turns a steady-clock deadline into a wait in whole milliseconds, and converts system-clock times
// to fixed-form UTC text and back. The wait is cut toward zero, so a deadline 0.4 ms ahead already
// gives 0, which ReadByteFrom takes as timed out. Parsing a formatted time gives it back without
// its fraction of a second, for years 0 to 9999.
int MsUntil(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

std::string UtcTimestamp() {
  return UtcTimestamp(std::chrono::system_clock::now());
}

std::string UtcTimestamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Floor rounds down before 1970 too, where a cast would round up: half a second before the epoch
  // becomes 23:59:59 of the previous day.
  const auto now = floor<seconds>(when);
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<std::chrono::sys_seconds> TimeOfUtcTimestamp(std::string_view text) {
  using namespace std::chrono;
  // "2026-12-25T17:40:00Z": the digits at their places, the rest as written.
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kForm.size()) return std::nullopt;
  for (std::size_t at = 0; at < kForm.size(); ++at) {
    const bool digit = text[at] >= '0' && text[at] <= '9';
    if (kForm[at] == 'd' ? !digit : text[at] != kForm[at]) return std::nullopt;
  }
  // Needs the form check above, which proved these places digits: number(5, 2) on the example
  // gives 1 * 10 + 2 = 12.
  const auto number = [text](std::size_t from, std::size_t length) {
    int value = 0;
    for (std::size_t at = from; at < from + length; ++at) value = value * 10 + (text[at] - '0');
    return value;
  };
  const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                            day{static_cast<unsigned>(number(8, 2))}};
  const int hour = number(11, 2);
  const int minute = number(14, 2);
  const int second = number(17, 2);
  // Digits alone would let 2026-02-30 through. Second 60 passes as a leap second, and the sum
  // below carries 23:59:60 into the next day's 00:00:00.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
}

}  // namespace host
