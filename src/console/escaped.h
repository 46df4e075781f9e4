#pragma once
// Outside text (a path, a flag, an answer, a name) made fit for one line of plain text on
// standard error or in a list: no byte of it can move a cursor, set a title or forge a line.

#include <string>
#include <string_view>

namespace console {

/// `text` with every byte that a terminal or a mail reader would obey shown escaped, in the
/// way `ls -b` shows them: the C escapes \a \b \t \n \v \f \r, other bytes below 0x20 and 0x7F
/// as three octal digits (\033, \177), and, where `utf8` holds, the C1 controls (0x80 to 0x9F,
/// raw or in UTF-8) and bytes that are not valid UTF-8 as \xHH (\x9b, \xc2\x9b). Where `utf8`
/// does not hold (the Windows console, whose code page gives every byte above 127 a glyph),
/// bytes above 127 stay as they are. A backslash stays as it is, since Windows paths are full
/// of them; plain text comes out unchanged.
std::string Escaped(std::string_view text, bool utf8);

/// Escaped for this system's standard streams: UTF-8 on POSIX, the code page on Windows.
inline std::string Escaped(std::string_view text) {
#ifdef _WIN32
  return Escaped(text, false);
#else
  return Escaped(text, true);
#endif
}

}  // namespace console
