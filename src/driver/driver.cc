// The program's entry: the console started, the banner, the mode chosen, the settings settled.

#include "driver/driver.h"

#include <new>
#include <string>

#include "console/console.h"
#include "driver/config_mode.h"
#include "driver/parse_number.h"
#include "driver/screens.h"
#include "driver/settings.h"
#include "driver/settings_file.h"
#include "ending/ending.h"
#include "host/file.h"
#include "userfile/grant_points.h"

namespace driver {

int RunProgram(const std::vector<std::string>& arguments) {
  // No screen can be had: the report for "not enough memory", with the terminal given back.
  ending::CheckIo(console::StartConsole(), ending::Unit::kConsole);
  ShowBanner();

  // Argument n counts from 1; a missing one is the empty text.
  auto argument = [&arguments](std::size_t n) {
    return n <= arguments.size() ? arguments[n - 1] : std::string();
  };
  const std::string first = argument(1);
  if (first == "-c" || first == "-C") return RunConfigMode();

  // Where the settings come from, decided once: the settings file when the first argument is
  // empty and the file opens, else the arguments, which must then be complete.
  ConfigLines lines;
  const bool UseConfigFile = first.empty() && ReadSettingsFile(lines);
  if (!UseConfigFile) {
    if (argument(3).empty()) return UsageScreen();
    lines = {first, argument(2), argument(3)};
  }

  Settings s;
  s.PointsText = lines[kPointsLine];
  s.DataPath = lines[kPathLine];
  const ParsedNumber number = ParseNumber(s.PointsText);
  // A number that does not fit a balance is refused like one that is no number, rather than
  // being cut to 16 bits and granted as some other amount.
  if (number.code != 0 || !FitsPoints(number.value)) return NotANumberScreen(s.PointsText);
  s.Points = static_cast<std::int16_t>(number.value);
  s.FlagText = CutToText(lines[kFlagLine]);

  host::HostFile users;
  return userfile::GrantPoints(s.DataPath, s.FlagText, s.Points, users);
}

void RunToTheEnd(const std::function<int()>& body) {
  try {
    ending::EndProgram(body());
  } catch (const std::bad_alloc&) {
    ending::ReportOutOfMemory();
  }
}

}  // namespace driver
