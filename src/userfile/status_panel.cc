// The status panel's layout: where its heading, labels and values stand, and the blanks that
// wipe a longer value of the record before.

#include "userfile/status_panel.h"

#include <algorithm>

#include "console/console.h"
#include "ending/ending.h"

namespace userfile {
namespace {

using console::EndLine;
using console::MoveCursor;
using console::WriteText;

constexpr ending::Unit kUnit = ending::Unit::kStatusPanel;

constexpr int kLabelColumn = 10;
constexpr int kValueColumn = 28;

// A board's names hold up to 35 characters, so a name is followed by enough blanks to cover
// the longest, and by at least the 19 blanks operators know.
constexpr std::size_t kLeastBlanksAfterName = 19;
constexpr std::size_t kLongestName = 35;
constexpr std::string_view kBlanks = "                                   ";  // kLongestName
static_assert(kBlanks.size() == kLongestName);

}  // namespace

std::string_view BlanksAfterName(std::size_t name_length) {
  const std::size_t cover = name_length < kLongestName ? kLongestName - name_length : 0;
  return kBlanks.substr(0, std::max(kLeastBlanksAfterName, cover));
}

void ShowPanel(std::string_view heading, const std::array<std::string, 4>& labels) {
  console::SetTextColor(console::kMagenta);
  EndLine();
  EndLine();
  WriteText(heading);
  EndLine();
  ending::CheckIo(kUnit);

  console::SetTextColor(console::kLightBlue);
  int row = static_cast<int>(PanelRow::kFirst);
  for (const std::string& label : labels) {
    MoveCursor(kLabelColumn, row++);
    WriteText(label);
    EndLine();
    ending::CheckIo(kUnit);
  }
}

void ShowValue(PanelRow row, std::string_view text, std::string_view blanks) {
  MoveCursor(kValueColumn, static_cast<int>(row));
  WriteText(text);
  WriteText(blanks);
  EndLine();
  ending::CheckIo(kUnit);
}

void ShowValue(PanelRow row, long long value, std::string_view blanks) {
  MoveCursor(kValueColumn, static_cast<int>(row));
  console::WriteNumber(value);
  WriteText(blanks);
  EndLine();
  ending::CheckIo(kUnit);
}

}  // namespace userfile
