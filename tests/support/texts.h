#pragma once
// What the tests look for again and again: the banner row as the operator sees it, the flag
// the made-up boards use, and a screen row without its trailing blanks.

#include <string>

namespace testing_support {

/// Row 1 of every run.
inline const std::string kBanner = "         Tallyquill!  v1.2  - file points for flagged users";

/// Flag Z, the last of the 26 letter flags.
constexpr int kZ = 26;

/// `text` without its trailing blanks.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace testing_support
