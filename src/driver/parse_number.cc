// The points text as a number: decimal or $ and hexadecimal, with its sign and leading blanks.

#include "driver/parse_number.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/hex.h"

namespace driver {
namespace {

// The code is the 1-based place of the failure; texts are not cut, so a place past what the
// 16-bit code holds is given as its largest value, never wrapped round to 0 (success).
ParsedNumber FailAt(std::size_t index) {
  constexpr std::size_t kLargestCode = 32767;
  return ParsedNumber{0,
                      static_cast<std::int16_t>(index < kLargestCode ? index + 1 : kLargestCode)};
}

}  // namespace

ParsedNumber ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return FailAt(i);
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    if (++i == text.size()) return FailAt(i);
  }
  if (text[i] == '$') {
    if (++i == text.size()) return FailAt(i);
    std::uint32_t pattern = 0;
    const std::size_t first = i;
    for (int d; i < text.size() && (d = console::HexDigit(text[i])) >= 0; ++i) {
      if (pattern & 0xF0000000u) return FailAt(i);
      pattern = (pattern << 4) | static_cast<std::uint32_t>(d);
    }
    if (i != text.size() || i == first) return FailAt(i);
    if (negative) pattern = 0u - pattern;
    return ParsedNumber{static_cast<std::int32_t>(pattern), 0};
  }
  // The conversion's own limit (2^28): a digit that comes when the value has reached it fails
  // at that digit, even where the value would still fit 32 bits.
  constexpr std::int64_t kDecimalLimit = 268435456;
  std::int64_t value = 0;
  const std::size_t first = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value >= kDecimalLimit) return FailAt(i);
    value = value * 10 + (text[i] - '0');
  }
  if (i != text.size() || i == first) return FailAt(i);
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return FailAt(i);
  return ParsedNumber{static_cast<std::int32_t>(value), 0};
}

}  // namespace driver
