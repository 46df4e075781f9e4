// The record's fields at their offsets: the name, the balance, the letter flags.

#include "userfile/user_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace userfile {

// The view points into `bytes`, so it must not outlast the record.
std::string_view UserRecord::Name() const {
  return {reinterpret_cast<const char*>(bytes.data() + 1), bytes[0]};
}

std::int16_t UserRecord::FilePoints() const {
  // Built by shifts, so the machine's byte order does not matter: 0x34 then 0x12 gives 0x1234,
  // 4660.
  const auto raw =
      static_cast<std::uint16_t>(bytes[kFilePointsOffset] | (bytes[kFilePointsOffset + 1] << 8));
  return static_cast<std::int16_t>(raw);
}

void UserRecord::SetFilePoints(std::int16_t points) {
  // Split as unsigned bits, so negatives keep their pattern: -2 is 0xFFFE, stored as FE, FF.
  const auto raw = static_cast<std::uint16_t>(points);
  bytes[kFilePointsOffset] = static_cast<std::uint8_t>(raw & 0xFF);
  bytes[kFilePointsOffset + 1] = static_cast<std::uint8_t>(raw >> 8);
}

void UserRecord::SetName(std::string_view name) {
  // One length byte counts to 255, so a longer name is cut; bytes past a shorter one stay as they
  // were.
  const std::size_t n = std::min<std::size_t>(name.size(), 255);
  bytes[0] = static_cast<std::uint8_t>(n);
  std::copy_n(name.begin(), n, bytes.begin() + 1);
}

int FlagNumberOf(std::string_view flag_text) {
  if (flag_text.size() != 1) return 0;
  char c = flag_text[0];
  // Range checks on the character keep the locale out of it.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0;
}

}  // namespace userfile
