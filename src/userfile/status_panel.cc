#include "userfile/status_panel.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "ending/ending.h"

namespace userfile {
namespace {

using console::EndLine;
using console::MoveCursor;
using console::WriteNumber;
using console::WriteText;

// Each check names the place of the call it follows.
void Check(int line = __builtin_LINE()) {
  ending::CheckIo(ending::Unit::kStatusPanel, line);
}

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

void ShowPanel(std::string_view FlagText, std::int16_t Points) {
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
}

void ShowRecord(const UserRecord& record, bool flag_set, std::int16_t new_points) {
  console::SetTextColor(console::kYellow);
  ShowValue(kNameRow, record.Name(), BlanksAfterName(record.Name().size()));
  ShowNumber(kOldPointsRow, record.FilePoints(), kAfterBalance);
  ShowValue(kFlagRow, flag_set ? "Yes  " : "No   ", "");
  if (flag_set) {
    ShowNumber(kNewPointsRow, new_points, kAfterPoints);
  } else {
    ShowNumber(kNewPointsRow, record.FilePoints(), kAfterBalance);
  }
}

}  // namespace userfile
