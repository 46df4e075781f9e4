// Outside text escaped for a line of plain text.

#include "console/escaped.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::uint8_t b, std::string& out) {
  out.append("\\x");
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 0xF];
}

void AppendControl(std::uint8_t b, std::string& out) {
  // The C escapes of \a (7) to \r (13), in the order of their bytes.
  constexpr std::string_view kLetters = "abtnvfr";
  if (b >= 7 && b <= 13) {
    out += '\\';
    out += kLetters[b - 7];
    return;
  }
  out += '\\';
  out += static_cast<char>('0' + ((b >> 6) & 7));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

// The length of the valid UTF-8 character that starts `text` at `at`, or 0 when the bytes
// there are no such character (a stray continuation byte, a cut or overlong sequence, a
// surrogate, past U+10FFFF).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string Escaped(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[at]);
    if (b < 0x20 || b == 0x7F) {
      AppendControl(b, out);
      ++at;
    } else if (b < 0x80 || !utf8) {
      out += static_cast<char>(b);
      ++at;
    } else if (const std::size_t length = Utf8Length(text, at); length == 0) {
      AppendHex(b, out);
      ++at;
    } else if (length == 2 && b == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0) {
      // U+0080 to U+009F: the C1 controls, which a terminal obeys as ESC sequences.
      AppendHex(b, out);
      AppendHex(static_cast<std::uint8_t>(text[at + 1]), out);
      at += 2;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace console
