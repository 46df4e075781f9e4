#include "userfile/grant_points.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/ending.h"
#include "userfile/user_record.h"

namespace userfile {
namespace {

using console::EndLine;
using console::MoveCursor;
using console::WriteNumber;
using console::WriteText;

// Each check names the place of the call it follows.
void Check(int line = __builtin_LINE()) {
  console::CheckIo(console::Unit::kGrantPoints, line);
}

// The status panel: labels at column 10, values at column 28, rows 10 to 13.
constexpr int kLabelColumn = 10;
constexpr int kValueColumn = 28;
constexpr int kNameRow = 10;
constexpr int kFlagRow = 11;
constexpr int kOldPointsRow = 12;
constexpr int kNewPointsRow = 13;

// Trailing blanks wipe what a longer value of the record before left on the panel. A board's
// names hold up to 35 characters, so a name is followed by enough blanks to cover the longest.
constexpr std::size_t kLeastBlanksAfterName = 19;
constexpr std::size_t kLongestName = 35;
constexpr std::string_view kAfterBalance = "            ";
constexpr std::string_view kAfterPoints = "      ";

/// The pause after every record.
constexpr std::uint16_t kPauseMs = 10;

// The fourth label's "Ftps" is the program's own text, as operators know it: keep it.
constexpr std::string_view kNewPointsLabel = "User New Ftps  : ";

constexpr std::string_view kBlanks = "                                   ";  // kLongestName
static_assert(kBlanks.size() == kLongestName);

std::string_view BlanksAfterName(std::size_t name_length) {
  const std::size_t cover = name_length < kLongestName ? kLongestName - name_length : 0;
  return kBlanks.substr(0, std::max(kLeastBlanksAfterName, cover));
}

void ShowLabel(int row, std::string_view prefix, std::string_view label) {
  MoveCursor(kLabelColumn, row);
  WriteText(prefix);
  WriteText(label);
  EndLine();
  Check();
}

void ShowValue(int row, std::string_view text, std::string_view blanks) {
  MoveCursor(kValueColumn, row);
  WriteText(text);
  WriteText(blanks);
  EndLine();
  Check();
}

void ShowNumber(int row, std::int16_t value, std::string_view blanks) {
  MoveCursor(kValueColumn, row);
  WriteNumber(value);
  WriteText(blanks);
  EndLine();
  Check();
}

}  // namespace

void GrantPoints(std::string_view DataPath, std::string_view FlagText, std::int16_t Points) {
  UserFile file;
  GrantPoints(DataPath, FlagText, Points, file);
}

void GrantPoints(std::string_view DataPath, std::string_view FlagText, std::int16_t Points,
                 UserFile& file) {
  // The record's number in the file, wide enough for any user file: it leads the rewrite back
  // to the record just read.
  std::int64_t RecordIndex = -1;

  console::SetTextColor(console::kMagenta);
  EndLine();
  EndLine();
  WriteText("            Giving all users with flag ");
  WriteText(FlagText);
  WriteText(" ");
  WriteNumber(Points);
  WriteText(" filepoints");
  EndLine();
  Check();

  console::SetTextColor(console::kLightBlue);
  ShowLabel(kNameRow, "", "User Name      : ");
  ShowLabel(kFlagRow, FlagText, " Flag?        : ");
  ShowLabel(kOldPointsRow, "", "User Old Fpts  : ");
  ShowLabel(kNewPointsRow, "", kNewPointsLabel);

  file.Bind(std::string(DataPath) + "user.lst");
  file.Open();
  Check();

  // 0 names no flag: then no byte is tested and no record is rewritten.
  const int FlagNumber = FlagNumberOf(FlagText);
  UserRecord record;

  for (;;) {
    const bool at_end = file.AtEndOfFile();
    Check();
    if (at_end) break;
    ++RecordIndex;
    console::SetTextColor(console::kYellow);
    file.ReadRecord(record);
    Check();

    ShowValue(kNameRow, record.Name(), BlanksAfterName(record.Name().size()));
    ShowNumber(kOldPointsRow, record.FilePoints(), kAfterBalance);
    const bool flag_set = FlagNumber != 0 && record.FlagSet(FlagNumber);
    ShowValue(kFlagRow, flag_set ? "Yes  " : "No   ", "");

    if (flag_set) {
      ShowNumber(kNewPointsRow, Points, kAfterPoints);
      // Re-read just before writing, so bytes the board changed meanwhile are kept.
      file.RewriteRecord(RecordIndex, Points, record);
      Check();
    } else {
      ShowNumber(kNewPointsRow, record.FilePoints(), kAfterBalance);
    }
    console::Pause(kPauseMs);
  }

  file.Close();
  Check();
  console::EndProgram(0);
}

}  // namespace userfile
