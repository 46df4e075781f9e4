#pragma once
// Hexadecimal digits read: the points text's ($1F4) and the terminal's colours (rgb:ffff/...).

namespace console {

/// The value of the hexadecimal digit `c` (0-9, A-F, a-f), or -1 for any other character.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace console
