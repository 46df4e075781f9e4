#pragma once
// The lines a preview and an undo write for a sysop to check by eye: a line of columns for each
// balance, the record's number (counted from 0), the name, the balance now and the one it gets,
// lined up under a row of the columns' names:
//
//    record  name                                    now     after
//        12  Gwen Oakes                              793 ->    500
//
// A name takes the status panel's 35 columns; a longer one is cut there, a "~" in its last
// column.

#include <cstdint>
#include <string>
#include <string_view>

namespace userfile {

/// The row of the columns' names.
std::string BalanceColumns();
/// The line of record `record`, whose name reads `shown` (as plain text: its glyphs, escaped),
/// its balance `now` and the one it gets, `after`. No line end. A character takes a column:
/// in UTF-8 where `utf8` holds, else a byte each (a Windows code page).
std::string BalanceLine(std::int64_t record, std::string_view shown, std::int16_t now,
                        std::int16_t after, bool utf8);

/// BalanceLine for this system's plain text: UTF-8 on POSIX, the code page on Windows.
inline std::string BalanceLine(std::int64_t record, std::string_view shown, std::int16_t now,
                               std::int16_t after) {
#ifdef _WIN32
  return BalanceLine(record, shown, now, after, false);
#else
  return BalanceLine(record, shown, now, after, true);
#endif
}

}  // namespace userfile
