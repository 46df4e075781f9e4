// Outside text shown on one line of plain text: every byte a terminal would obey is escaped,
// plain text and backslashes stay as they are.

#include "console/escaped.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(EscapedTest, ControlBytesAreShownAndPlainTextIsKept) {
  struct Case {
    const char* what;
    // A std::string built with an explicit length is what carries the NUL row: from the literal
    // alone, construction would stop after the tab and test one byte instead of three. Literals
    // such as "a\x9b" "2J" are split because a hex escape would otherwise swallow the 2 as another
    // digit.
    std::string text;
    // Bytes that do not form an accepted character are escaped one by one: c2 9b gives \xc2\x9b.
    // The table sits on both sides of each limit: U+009F is escaped and U+00A0 kept, f4 8f bf bf
    // is kept and f4 90 80 80 escaped.
    std::string utf8;   // as shown where the streams speak UTF-8
    // Here bytes from 0x80 up pass unchanged, even where they are broken UTF-8, while ESC, NUL and
    // DEL are still escaped.
    std::string eight;  // as shown where every byte above 127 is a glyph (a Windows code page)
  } cases[] = {
      {"a plain path", "/srv/board/data/", "/srv/board/data/", "/srv/board/data/"},
      {"a Windows path", "C:\\QRX\\DATA\\", "C:\\QRX\\DATA\\", "C:\\QRX\\DATA\\"},
      {"an empty text", "", "", ""},
      {"ESC and a title", "/srv/\033]2;X\007\033[2J", "/srv/\\033]2;X\\a\\033[2J",
       "/srv/\\033]2;X\\a\\033[2J"},
      {"OSC 52", "\033]52;c;SGVsbG8=\033\\", "\\033]52;c;SGVsbG8=\\033\\",
       "\\033]52;c;SGVsbG8=\\033\\"},
      {"LF and CR", "a\nb\rc", "a\\nb\\rc", "a\\nb\\rc"},
      {"tab, NUL, DEL", std::string("\t\0\x7f", 3), "\\t\\000\\177", "\\t\\000\\177"},
      {"raw C1",
       "a\x9b"
       "2J",
       "a\\x9b2J",
       "a\x9b"
       "2J"},
      {"C1 in UTF-8",
       "a\xc2\x9b"
       "2J",
       "a\\xc2\\x9b2J",
       "a\xc2\x9b"
       "2J"},
      {"invalid UTF-8", "\xff\xfe", "\\xff\\xfe", "\xff\xfe"},
      {"a cut character", "Gw\xc3", "Gw\\xc3", "Gw\xc3"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\xc0\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\xed\xa0\x80"},
      {"letters beyond ASCII", "G\xc3\xbcnter \xe2\x82\xac \xf0\x9f\x98\x80",
       "G\xc3\xbcnter \xe2\x82\xac \xf0\x9f\x98\x80",
       "G\xc3\xbcnter \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"NBSP, just past C1", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
      {"U+0080, the first C1", "\xc2\x80", "\\xc2\\x80", "\xc2\x80"},
      {"U+009F, the last C1", "\xc2\x9f", "\\xc2\\x9f", "\xc2\x9f"},
      {"an overlong 3-byte form (U+007F)", "\xe0\x81\xbf", "\\xe0\\x81\\xbf", "\xe0\x81\xbf"},
      {"an overlong 3-byte C1 (U+009B)", "\xe0\x82\x9b", "\\xe0\\x82\\x9b", "\xe0\x82\x9b"},
      {"the first 3-byte form (U+0800)", "\xe0\xa0\x80", "\xe0\xa0\x80", "\xe0\xa0\x80"},
      {"an overlong 4-byte form (U+FFFF)", "\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf",
       "\xf0\x8f\xbf\xbf"},
      {"the first 4-byte form (U+10000)", "\xf0\x90\x80\x80", "\xf0\x90\x80\x80",
       "\xf0\x90\x80\x80"},
      {"the last code point (U+10FFFF)", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf",
       "\xf4\x8f\xbf\xbf"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\xf4\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    // The result cannot be turned back into the text: a backslash is not doubled, so an ESC byte
    // and the four typed characters \033 look the same.
    EXPECT_EQ(Escaped(c.text, true), c.utf8) << c.what;
    EXPECT_EQ(Escaped(c.text, false), c.eight) << c.what;
  }
}

}  // namespace
}  // namespace console
