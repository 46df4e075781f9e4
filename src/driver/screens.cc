// The banner and the two end screens, the usage and the not-a-number screen.

#include "driver/screens.h"

#include <initializer_list>
#include <string_view>

#include "console/console.h"
#include "console/escaped.h"
#include "console/told.h"
#include "ending/ending.h"

namespace driver {
namespace {

// Draws the banner and the two screens that end a pass before any user file is opened. Each screen
// checks the console after a line is ended, so a failed write or a break ends the program there,
// then repeats its text through the told channel and returns 0, which SettledRequest hands on as
// the exit status.
constexpr ending::Unit kUnit = ending::Unit::kScreens;

// Indexed by position in UsageScreen, on screen and in the told copy, so the order matters.
constexpr std::string_view kUsageLines[] = {
    "Error! Cfgfile not found, so you must enter the parameters!",
    "Usage : TALQUIL pathtodata flag filepoints",
    "Example : TALQUIL C:\\QRX\\DATA\\ Z 32000",
};

}  // namespace

// The configuration mode calls this again for each title, wiping what stood on the screen.
void ShowBanner() {
  console::ClearScreen();
  console::SetTextColor(console::kYellow);
  console::WriteText("         Tallyquill! ");
  console::WriteText(" v1.2 ");
  console::WriteText(" - file points for flagged users");
  console::EndLine();
  ending::CheckIo(kUnit);
  console::SetTextColor(console::kLightBlue);
}

int UsageScreen() {
  console::SetTextColor(console::kBlinkingLightRed);
  // Column, then row: 59 characters from column 11 sit centered in 80.
  console::MoveCursor(11, 10);
  console::WriteText(kUsageLines[0]);
  console::EndLine();
  ending::CheckIo(kUnit);
  console::SetTextColor(console::kWhite);
  console::MoveCursor(20, 12);
  console::WriteText(kUsageLines[1]);
  console::EndLine();
  ending::CheckIo(kUnit);
  console::SetTextColor(console::kLightBlue);
  console::MoveCursor(18, 14);
  console::WriteText(kUsageLines[2]);
  console::EndLine();
  ending::CheckIo(kUnit);
  console::TellWhenHeadless({kUsageLines[0], kUsageLines[1], kUsageLines[2]});
  return 0;
}

// Also reached by a number that fits no balance, such as 40000.
int NotANumberScreen(std::string_view points_text) {
  // The color comes first, so the cleared screen takes it.
  console::SetTextColor(console::kBlinkingLightRed);
  console::ClearScreen();
  console::MoveCursor(10, 10);
  console::WriteText("Sorry, but ");
  console::WriteText(points_text);
  console::WriteText(" is not a number!");
  console::EndLine();
  ending::CheckIo(kUnit);
  console::TellWhenHeadless({"Sorry, but " + console::Escaped(points_text) + " is not a number!"});
  return 0;
}

}  // namespace driver
