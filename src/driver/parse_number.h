#pragma once
// The conversion of a points text into a number: optional leading blanks, an optional sign,
// decimal digits or "$" and hexadecimal digits, nothing after them.

#include <cstdint>
#include <string_view>

namespace driver {

struct ParsedNumber {
  std::int32_t value = 0;
  /// 0 for a valid number; else the 1-based position at which the conversion stopped.
  std::int16_t code = 0;
};

ParsedNumber ParseNumber(std::string_view text);

/// True when `value` fits a file-point balance (-32768 to 32767).
constexpr bool FitsPoints(std::int32_t value) {
  return value >= -32768 && value <= 32767;
}

}  // namespace driver
