#pragma once
// What each byte of the PC character set looks like, typed out glyph by glyph, sixteen bytes a
// row, apart from the program's own table.

#include <string_view>

namespace testing_support {

inline constexpr std::u32string_view kPcGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"        // 0x00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"        // 0x10
    U" !\"#$%&'()*+,-./"       // 0x20
    U"0123456789:;<=>?"        // 0x30
    U"@ABCDEFGHIJKLMNO"        // 0x40
    U"PQRSTUVWXYZ[\\]^_"       // 0x50
    U"`abcdefghijklmno"        // 0x60
    U"pqrstuvwxyz{|}~⌂"        // 0x70
    U"ÇüéâäàåçêëèïîìÄÅ"        // 0x80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"        // 0x90
    U"áíóúñÑªº¿⌐¬½¼¡«»"        // 0xA0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"        // 0xB0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"        // 0xC0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"        // 0xD0
    U"αßΓπΣσµτΦΘΩδ∞φε∩"        // 0xE0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // 0xF0, ending in the no-break space

static_assert(kPcGlyphs.size() == 256);

}  // namespace testing_support
