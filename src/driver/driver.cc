#include "driver/driver.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "driver/config_mode.h"
#include "driver/parse_number.h"
#include "driver/settings.h"
#include "driver/settings_file.h"
#include "userfile/grant_points.h"

namespace driver {
namespace {

using console::CheckIo;
using console::EndLine;
using console::kBlinkingLightRed;
using console::kLightBlue;
using console::kWhite;
using console::kYellow;
using console::MoveCursor;
using console::SetTextColor;
using console::WriteText;

constexpr std::uint16_t kUnit = 0x0001;

Settings g_settings;

[[noreturn]] void UsageScreen() {
  SetTextColor(kBlinkingLightRed);
  MoveCursor(11, 10);
  WriteText("Error! Cfgfile not found, so you must enter the parameters!");
  EndLine();
  CheckIo(kUnit);
  SetTextColor(kWhite);
  MoveCursor(20, 12);
  WriteText("Usage : TALQUIL pathtodata flag filepoints");
  EndLine();
  CheckIo(kUnit);
  SetTextColor(kLightBlue);
  MoveCursor(18, 14);
  WriteText("Example : TALQUIL C:\\QRX\\DATA\\ Z 32000");
  EndLine();
  CheckIo(kUnit);
  console::EndProgram(0);
}

[[noreturn]] void NotANumberScreen() {
  // The colour comes first, so the cleared screen takes it.
  SetTextColor(kBlinkingLightRed);
  console::ClearScreen();
  MoveCursor(10, 10);
  WriteText("Sorry, but ");
  WriteText(g_settings.PointsText);
  WriteText(" is not a number!");
  EndLine();
  CheckIo(kUnit);
  console::EndProgram(0);
}

}  // namespace

void ShowBanner() {
  console::ClearScreen();
  SetTextColor(kYellow);
  WriteText("         Tallyquill! ");
  WriteText(" v1.2 ");
  WriteText(" - file points for flagged users");
  EndLine();
  CheckIo(kUnit);
  SetTextColor(kLightBlue);
}

void RunProgram(int argc, const char* const* argv) {
  console::StartConsole();
  ShowBanner();

  auto argument = [argc, argv](int n) { return n < argc ? StoreText(argv[n]) : std::string(); };
  const std::string first = argument(1);
  if (first == "-c" || first == "-C") RunConfigMode();

  Settings& s = g_settings;
  if (!first.empty()) {
    s.UseConfigFile = false;
    if (argument(3).empty()) UsageScreen();
  } else {
    s.UseConfigFile = ReadSettingsFile(s);
    if (!s.UseConfigFile && argument(3).empty()) UsageScreen();
  }

  s.PointsText = s.UseConfigFile ? s.ConfigLines[2] : argument(3);
  s.DataPath = s.UseConfigFile ? s.ConfigLines[0] : first;
  const ParsedNumber number = ParseNumber(s.PointsText);
  s.ParseCode = number.code;
  // A number that does not fit a balance is refused like one that is no number, rather than
  // being cut to 16 bits and granted as some other amount.
  if (s.ParseCode != 0 || !FitsPoints(number.value)) NotANumberScreen();
  s.Points = static_cast<std::int16_t>(number.value);
  s.FlagText = s.UseConfigFile ? s.ConfigLines[1] : argument(2);

  userfile::GrantPoints(s.DataPath, s.FlagText, s.Points);
}

}  // namespace driver
