#pragma once
// One record of the user file: 2389 bytes, of which the program reads the name, the flags and
// the file-point balance and changes only the balance. Every other byte is the board's own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace userfile {

constexpr std::size_t kRecordSize = 2389;
constexpr std::size_t kFilePointsOffset = 291;
/// The flag of the letter numbered k (A = 1 ... Z = 26) is the byte at kFlagBase + k.
constexpr std::size_t kFlagBase = 855;
constexpr int kFlagCount = 26;

struct UserRecord {
  std::array<std::uint8_t, kRecordSize> bytes{};

  /// The user's name: as many characters after the length byte as it says.
  std::string_view Name() const;
  /// The file-point balance: signed 16 bits, low byte first.
  std::int16_t FilePoints() const;
  void SetFilePoints(std::int16_t points);
  /// True when the flag of letter number `k` (1-26) is set, that is not 0.
  bool FlagSet(int k) const { return bytes[kFlagBase + static_cast<std::size_t>(k)] != 0; }

  /// For building user files: the name's length byte and characters.
  void SetName(std::string_view name);
  void SetFlag(int k, std::uint8_t value) {
    bytes[kFlagBase + static_cast<std::size_t>(k)] = value;
  }
};

/// The number (1-26) of the letter flag that `flag_text` names, upper-cased: "A" is 1 and "z"
/// is 26. 0 when the text is not exactly one letter, which names no flag.
int FlagNumberOf(std::string_view flag_text);

}  // namespace userfile
