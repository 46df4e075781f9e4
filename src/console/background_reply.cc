// The terminal's answers to the question of its background colour, told from typed keys.

#include "console/background_reply.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

// Whether the colour "rgb:R/G/B" is light: its luminance past the middle.
std::optional<bool> LightColour(std::string_view colour) {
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

}  // namespace

BackgroundReply ReadBackgroundReply(std::string_view bytes) {
  BackgroundReply reply;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    if (rest.starts_with("\x1b]11;")) {
      // The colour, to BEL or ST; cut short, it is not in yet.
      const std::size_t bel = rest.find('\a');
      const std::size_t st = rest.find("\x1b\\");
      const std::size_t end = bel < st ? bel : st;
      if (end == std::string_view::npos) break;
      reply.light = LightColour(rest.substr(5, end - 5));
      at += end + (end == bel ? 1 : 2);
      continue;
    }
    if (rest.starts_with("\x1b[?")) {
      std::size_t end = 3;
      while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == ';')) {
        ++end;
      }
      if (end < rest.size() && rest[end] == 'c') {
        reply.complete = true;
        reply.typed.append(rest.substr(end + 1));
        return reply;
      }
      if (end == rest.size()) break;  // not in yet
    }
    reply.typed += rest[0];
    ++at;
  }
  return reply;
}

}  // namespace console
