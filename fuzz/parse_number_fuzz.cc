// The conversion of points texts: any bytes give a code, 0 only for a number, and a number the
// conversion accepts reads the same as a plain reading of its digits.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "driver/parse_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const driver::ParsedNumber n = driver::ParseNumber(text);
  if (n.code < 0) std::abort();
  if (n.code != 0) {
    if (n.value != 0) std::abort();
    if (static_cast<std::size_t>(n.code) > text.size() + 1) std::abort();
    return 0;
  }
  // An accepted text: blanks, a sign, then "$" and hexadecimal digits or decimal digits.
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) std::abort();
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  const bool hex = text[i] == '$';
  if (hex) ++i;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) std::abort();
    value = value * (hex ? 16 : 10) + d;
    if (value > 0xFFFFFFFFLL) std::abort();
  }
  if (hex) {
    auto pattern = static_cast<std::uint32_t>(value);
    if (negative) pattern = 0u - pattern;
    if (static_cast<std::int32_t>(pattern) != n.value) std::abort();
  } else if ((negative ? -value : value) != n.value) {
    std::abort();
  }
  return 0;
}
