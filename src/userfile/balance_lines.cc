// The preview's and the undo's lines of balances, in columns.

#include "userfile/balance_lines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace userfile {
namespace {

constexpr std::size_t kRecordColumns = 7;
constexpr std::size_t kNameColumns = 35;
constexpr std::size_t kBalanceColumns = 6;

// Whether byte `c` starts a character: in UTF-8 all but the continuation bytes do, in a code
// page every byte.
bool Starts(char c, bool utf8) {
  return !utf8 || (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// How many columns `text` takes: a column a character.
std::size_t Columns(std::string_view text, bool utf8) {
  std::size_t columns = 0;
  for (const char c : text) {
    if (Starts(c, utf8)) ++columns;
  }
  return columns;
}

// `text`, of ASCII alone, right-aligned in `width` columns.
std::string Right(std::string_view text, std::size_t width) {
  const std::size_t columns = text.size();
  std::string out(columns < width ? width - columns : 0, ' ');
  return out.append(text);
}

// The name in its columns: padded, or cut with a mark in its last column.
std::string NameColumn(std::string_view shown, bool utf8) {
  std::string out;
  std::size_t columns = 0;
  for (std::size_t at = 0; at < shown.size(); ++at) {
    const bool starts = Starts(shown[at], utf8);
    if (starts && columns == kNameColumns - 1 && Columns(shown.substr(at), utf8) > 1) {
      return out.append("~");
    }
    if (starts) ++columns;
    out += shown[at];
  }
  return out.append(kNameColumns - columns, ' ');
}

}  // namespace

std::string BalanceColumns() {
  std::string row = Right("record", kRecordColumns);
  row.append("  ").append(NameColumn("name", true)).append("  ");
  row.append(Right("now", kBalanceColumns)).append("    ").append(Right("after", kBalanceColumns));
  return row;
}

std::string BalanceLine(std::int64_t record, std::string_view shown, std::int16_t now,
                        std::int16_t after, bool utf8) {
  std::string line = Right(std::to_string(record), kRecordColumns);
  line.append("  ").append(NameColumn(shown, utf8)).append("  ");
  line.append(Right(std::to_string(now), kBalanceColumns)).append(" -> ");
  line.append(Right(std::to_string(after), kBalanceColumns));
  return line;
}

}  // namespace userfile
