/*
 * Checks how ParseNumber turns decimal or $-prefixed hexadecimal text into a 32-bit value and an
 * error code, and which values FitsPoints then accepts as a 16-bit balance. One table drives both:
 * each text is parsed once, and the resulting value, not the text, goes on to the range check.
 */
#include "driver/parse_number.h"

#include <gtest/gtest.h>

#include <string>

namespace driver {
namespace {

TEST(ParseNumberTest, Examples) {
  struct Case {
    std::string text;
    // 0 for success, else the 1-based position where parsing failed, capped at 32767: "12a" gives
    // 3, three blanks give 4, one past the end. An x after 65535 blanks stands at 65536, which 16
    // bits would turn into 0.
    int code;
    // 0 in each failing row. Hexadecimal fills all 32 bits, so $FFFFFFFF is -1, while decimal
    // 2147483648 fails.
    std::int32_t value;
    // Depends on the value alone, so failed rows, whose value is 0, expect true; only the code
    // tells a failure from a real 0.
    bool fits;  // as a file-point balance
  } cases[] = {
      {"32000", 0, 32000, true},
      {" 12", 0, 12, true},
      {"+12", 0, 12, true},
      {"-5", 0, -5, true},
      {"007", 0, 7, true},
      {"$1F", 0, 31, true},
      {"$1f", 0, 31, true},
      {"-$10", 0, -16, true},
      {"32767", 0, 32767, true},
      {"-32768", 0, -32768, true},
      {"32768", 0, 32768, false},
      {"-32769", 0, -32769, false},
      {"40000", 0, 40000, false},
      {"65536", 0, 65536, false},
      {"$FFFF", 0, 65535, false},
      {"2147483647", 0, 2147483647, false},
      {"-2147483648", 0, INT32_MIN, false},
      {"$FFFFFFFF", 0, -1, true},
      {"$80000000", 0, INT32_MIN, false},
      {"", 1, 0, true},
      {"   ", 4, 0, true},
      {"12 ", 3, 0, true},
      {"12a", 3, 0, true},
      {"1.5", 2, 0, true},
      {"0x10", 2, 0, true},
      {"+", 2, 0, true},
      {"-", 2, 0, true},
      {"$", 2, 0, true},
      {"-$", 3, 0, true},
      {"$G", 2, 0, true},
      {"+-1", 2, 0, true},
      {"\t5", 1, 0, true},
      {"2147483648", 11, 0, true},
      {"-2147483649", 12, 0, true},
      {"9999999999", 10, 0, true},
      {"$100000000", 10, 0, true},
      // Texts are not cut, so a failure may stand past what the 16-bit code can count; it is
      // still a failure, never wrapped round to 0.
      {std::string(254, ' ') + "12345", 0, 12345, true},
      {std::string(40000, ' ') + "x", 32767, 0, true},
      {std::string(65535, ' ') + "x", 32767, 0, true},
      {std::string(65535, ' '), 32767, 0, true},
      {std::string(70000, '0') + "12", 0, 12, true},
  };
  for (const Case& c : cases) {
    const ParsedNumber n = ParseNumber(c.text);
    // Texts run to 70002 characters, so a failure message shows the first 40 and the full length.
    EXPECT_EQ(n.code, c.code) << '"' << c.text.substr(0, 40) << '"' << c.text.size();
    EXPECT_EQ(n.value, c.value) << '"' << c.text.substr(0, 40) << '"' << c.text.size();
    EXPECT_EQ(FitsPoints(n.value), c.fits) << '"' << c.text.substr(0, 40) << '"' << c.text.size();
  }
}

}  // namespace
}  // namespace driver
