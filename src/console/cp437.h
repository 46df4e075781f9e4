#pragma once
// The PC character set: what each of the 256 bytes looks like, as Unicode.

#include <cstdint>
#include <optional>
#include <string>

namespace console {

/// The Unicode code point of the glyph that byte `b` shows on a PC text screen.
char32_t Cp437Glyph(std::uint8_t b);

/// Appends the UTF-8 form of byte `b`'s glyph to `out`.
void AppendGlyphUtf8(std::uint8_t b, std::string& out);

/// The byte whose glyph is `cp`, for typed characters at or above 127;
/// nothing when the PC character set has no such glyph.
std::optional<std::uint8_t> Cp437ByteOf(char32_t cp);

}  // namespace console
