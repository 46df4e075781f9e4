#include "userfile/grant_points.h"

#include <string>

#include "console/console.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace userfile {
namespace {

using console::CheckIo;
using console::EndLine;
using console::kLightBlue;
using console::kMagenta;
using console::kYellow;
using console::MoveCursor;
using console::SetTextColor;
using console::WriteNumber;
using console::WriteText;

constexpr std::uint16_t kUnit = 0x0004;

// The status panel: labels at column 10, values at column 28, rows 10 to 13.
constexpr int kLabelColumn = 10;
constexpr int kValueColumn = 28;
constexpr int kNameRow = 10;
constexpr int kFlagRow = 11;
constexpr int kOldPointsRow = 12;
constexpr int kNewPointsRow = 13;

// Trailing blanks wipe what a longer value of the record before left on the panel.
constexpr std::string_view kAfterName = "                   ";
constexpr std::string_view kAfterBalance = "            ";
constexpr std::string_view kAfterPoints = "      ";

void ShowLabel(int row, std::string_view prefix, std::string_view label) {
  MoveCursor(kLabelColumn, row);
  WriteText(prefix);
  WriteText(label);
  EndLine();
  CheckIo(kUnit);
}

void ShowValue(int row, std::string_view text, std::string_view blanks) {
  MoveCursor(kValueColumn, row);
  WriteText(text);
  WriteText(blanks);
  EndLine();
  CheckIo(kUnit);
}

void ShowNumber(int row, std::int16_t value, std::string_view blanks) {
  MoveCursor(kValueColumn, row);
  WriteNumber(value);
  WriteText(blanks);
  EndLine();
  CheckIo(kUnit);
}

}  // namespace

void GrantPoints(std::string_view DataPath, std::string_view FlagText, std::int16_t Points) {
  // The record's number in the file, wide enough for any user file: it leads the rewrite back
  // to the record just read.
  std::int64_t RecordIndex = -1;

  SetTextColor(kMagenta);
  EndLine();
  EndLine();
  WriteText("            Giving all users with flag ");
  WriteText(FlagText);
  WriteText(" ");
  WriteNumber(Points);
  WriteText(" filepoints");
  EndLine();
  CheckIo(kUnit);

  SetTextColor(kLightBlue);
  ShowLabel(kNameRow, "", "User Name      : ");
  ShowLabel(kFlagRow, FlagText, " Flag?        : ");
  ShowLabel(kOldPointsRow, "", "User Old Fpts  : ");
  ShowLabel(kNewPointsRow, "", "User New Ftps  : ");

  UserFile file;
  file.Bind(std::string(DataPath) + "user.lst");
  file.Open();
  CheckIo(kUnit);

  // 0 names no flag: then no byte is tested and no record is rewritten.
  const int FlagNumber = SelectFlag(FlagText);
  UserRecord record;

  for (;;) {
    const bool at_end = file.AtEndOfFile();
    CheckIo(kUnit);
    if (at_end) break;
    ++RecordIndex;
    SetTextColor(kYellow);
    file.ReadRecord(record);
    CheckIo(kUnit);

    ShowValue(kNameRow, record.Name(), kAfterName);
    ShowNumber(kOldPointsRow, record.FilePoints(), kAfterBalance);
    const bool flag_set = FlagNumber != 0 && record.FlagSet(FlagNumber);
    ShowValue(kFlagRow, flag_set ? "Yes  " : "No   ", "");

    if (flag_set) {
      ShowNumber(kNewPointsRow, Points, kAfterPoints);
      // Re-read just before writing, so bytes the board changed meanwhile are kept.
      file.SeekRecord(RecordIndex);
      CheckIo(kUnit);
      file.ReadRecord(record);
      CheckIo(kUnit);
      record.SetFilePoints(Points);
      file.SeekRecord(RecordIndex);
      CheckIo(kUnit);
      file.WriteRecord(record);
      CheckIo(kUnit);
    } else {
      ShowNumber(kNewPointsRow, record.FilePoints(), kAfterBalance);
    }
    console::Pause(10);
  }

  file.Close();
  CheckIo(kUnit);
  console::EndProgram(0);
}

}  // namespace userfile
