// A light background told from a dark one: by the colour the terminal says, or by what the
// environment says of it.

#include "console/background_reply.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/hex.h"

namespace console {
namespace {

// One component of "rgb:R/G/B", 1 to 4 hex digits, as a share of its full scale; nothing when
// it is no such component.
std::optional<double> Component(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  double value = 0;
  double full = 0;
  for (const char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + d;
    full = full * 16 + 15;
  }
  return value / full;
}

// The colour number 0-15 that `field` holds, in decimal; nothing for anything else.
std::optional<int> ColourNumber(std::string_view field) {
  if (field.empty() || field.size() > 2) return std::nullopt;
  int n = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > 15) return std::nullopt;
  return n;
}

}  // namespace

std::optional<bool> LightBackground(std::string_view colour) {
  if (!colour.starts_with("rgb:")) return std::nullopt;
  colour.remove_prefix(4);
  const std::size_t first = colour.find('/');
  const std::size_t second = first == std::string_view::npos ? first : colour.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto r = Component(colour.substr(0, first));
  const auto g = Component(colour.substr(first + 1, second - first - 1));
  const auto b = Component(colour.substr(second + 1));
  if (!r || !g || !b) return std::nullopt;
  return 0.2126 * *r + 0.7152 * *g + 0.0722 * *b > 0.5;
}

std::optional<bool> KnownBackground(const char* colorfgbg, const char* term) {
  if (colorfgbg != nullptr) {
    // "fg;bg", or "fg;default;bg" as rxvt may set it: the background is the last field. Of the
    // terminal's colours 0-6 and 8 (grey) are dark, 7 (light grey) and the bright ones light.
    const std::string_view value = colorfgbg;
    const std::size_t last = value.rfind(';');
    const std::optional<int> background =
        last == std::string_view::npos ? std::nullopt : ColourNumber(value.substr(last + 1));
    if (background) return *background == 7 || *background >= 9;
  }
  if (term != nullptr && std::string_view(term).starts_with("linux")) return false;
  return std::nullopt;
}

}  // namespace console
