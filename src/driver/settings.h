#pragma once
// The program's settings: the data directory, the flag letter and the file points, from the
// command line or the settings file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace driver {

/// Texts hold at most 255 characters; a longer one keeps its first 255.
constexpr std::size_t kMaxText = 255;
inline std::string StoreText(std::string_view text) {
  return std::string(text.substr(0, kMaxText));
}

struct Settings {
  std::string DataPath;
  std::string FlagText;
  std::string PointsText;
  std::int16_t Points = 0;
  std::int16_t ParseCode = 0;
  bool UseConfigFile = false;
  /// The settings file's lines, or the answers of the configuration mode: 1 path, 2 flag,
  /// 3 points (index 0 to 2).
  std::array<std::string, 3> ConfigLines;
};

}  // namespace driver
