#pragma once
// The program's settings as the pass uses them, and the raw lines they are settled from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace driver {

/// The settled settings: the data directory, the flag letter and the file points.
struct Settings {
  std::string data_path;
  std::string flag_text;
  std::string points_text;
  std::int16_t points = 0;
};

/// The settings file's first three lines, or the configuration mode's answers.
using ConfigLines = std::array<std::string, 3>;
constexpr std::size_t kPathLine = 0;
constexpr std::size_t kFlagLine = 1;
constexpr std::size_t kPointsLine = 2;

/// The flag text and the settings file's flag line keep at most their first 255 characters.
/// The data path and the points text are never cut: a cut path names another file, and a cut
/// points text can read as another number.
constexpr std::size_t kMaxText = 255;
inline std::string CutToText(std::string_view text) {
  return std::string(text.substr(0, kMaxText));
}

}  // namespace driver
