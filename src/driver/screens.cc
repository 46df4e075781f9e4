#include "driver/screens.h"

#include <source_location>

#include "console/console.h"
#include "console/ending.h"

namespace driver {
namespace {

using console::EndLine;
using console::MoveCursor;
using console::SetTextColor;
using console::WriteText;

// Each check names the place of the call it follows.
void Check(std::source_location where = std::source_location::current()) {
  console::CheckIo(console::Unit::kScreens, where);
}

}  // namespace

void ShowBanner() {
  console::ClearScreen();
  SetTextColor(console::kYellow);
  WriteText("         Tallyquill! ");
  WriteText(" v1.2 ");
  WriteText(" - file points for flagged users");
  EndLine();
  Check();
  SetTextColor(console::kLightBlue);
}

void UsageScreen() {
  SetTextColor(console::kBlinkingLightRed);
  MoveCursor(11, 10);
  WriteText("Error! Cfgfile not found, so you must enter the parameters!");
  EndLine();
  Check();
  SetTextColor(console::kWhite);
  MoveCursor(20, 12);
  WriteText("Usage : TALQUIL pathtodata flag filepoints");
  EndLine();
  Check();
  SetTextColor(console::kLightBlue);
  MoveCursor(18, 14);
  WriteText("Example : TALQUIL C:\\QRX\\DATA\\ Z 32000");
  EndLine();
  Check();
  console::EndProgram(0);
}

void NotANumberScreen(std::string_view PointsText) {
  // The colour comes first, so the cleared screen takes it.
  SetTextColor(console::kBlinkingLightRed);
  console::ClearScreen();
  MoveCursor(10, 10);
  WriteText("Sorry, but ");
  WriteText(PointsText);
  WriteText(" is not a number!");
  EndLine();
  Check();
  console::EndProgram(0);
}

}  // namespace driver
