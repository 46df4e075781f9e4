#include "driver/screens.h"

#include "console/console.h"
#include "console/ending.h"

namespace driver {
namespace {

// Each check names the place of the call it follows.
void Check(int line = __builtin_LINE()) {
  console::CheckIo(console::Unit::kScreens, line);
}

}  // namespace

void ShowBanner() {
  console::ClearScreen();
  console::SetTextColor(console::kYellow);
  console::WriteText("         Tallyquill! ");
  console::WriteText(" v1.2 ");
  console::WriteText(" - file points for flagged users");
  console::EndLine();
  Check();
  console::SetTextColor(console::kLightBlue);
}

void UsageScreen() {
  console::SetTextColor(console::kBlinkingLightRed);
  console::MoveCursor(11, 10);
  console::WriteText("Error! Cfgfile not found, so you must enter the parameters!");
  console::EndLine();
  Check();
  console::SetTextColor(console::kWhite);
  console::MoveCursor(20, 12);
  console::WriteText("Usage : TALQUIL pathtodata flag filepoints");
  console::EndLine();
  Check();
  console::SetTextColor(console::kLightBlue);
  console::MoveCursor(18, 14);
  console::WriteText("Example : TALQUIL C:\\QRX\\DATA\\ Z 32000");
  console::EndLine();
  Check();
  console::EndProgram(0);
}

void NotANumberScreen(std::string_view PointsText) {
  // The color comes first, so the cleared screen takes it.
  console::SetTextColor(console::kBlinkingLightRed);
  console::ClearScreen();
  console::MoveCursor(10, 10);
  console::WriteText("Sorry, but ");
  console::WriteText(PointsText);
  console::WriteText(" is not a number!");
  console::EndLine();
  Check();
  console::EndProgram(0);
}

}  // namespace driver
