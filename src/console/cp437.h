#pragma once
// The PC character set: what each of the 256 bytes looks like, as Unicode, and how it is
// shown on a terminal whose character set is not Unicode.

#include <cstdint>
#include <optional>
#include <string>

namespace console {

/// The character set a terminal speaks, as the locale names it.
enum class Charset {
  kUtf8,    // every glyph can be sent
  kLatin1,  // ISO 8859-1: typed accented letters are known; glyphs go out as ASCII look-alikes
  kAscii,   // anything else: only printable ASCII goes out, typed bytes above 127 are ignored
};

/// The Unicode code point of the glyph that byte `b` shows on a PC text screen.
char32_t Cp437Glyph(std::uint8_t b);

/// The printable ASCII character that looks most like byte `b`'s glyph: box drawing as + - |,
/// accented letters as their base letter, blanks as blanks, anything else as '?'.
char AsciiLookAlike(std::uint8_t b);

/// Appends what shows byte `b`'s glyph on a terminal of `charset`: its UTF-8 form, or else its
/// ASCII look-alike, so that no byte above 127 reaches a terminal that would read it as a
/// control.
void AppendGlyph(std::uint8_t b, Charset charset, std::string& out);

/// The byte whose glyph is `cp`, for typed characters at or above 127;
/// nothing when the PC character set has no such glyph.
std::optional<std::uint8_t> Cp437ByteOf(char32_t cp);

}  // namespace console
