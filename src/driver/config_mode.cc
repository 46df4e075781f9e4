#include "driver/config_mode.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "driver/driver.h"
#include "driver/parse_number.h"
#include "driver/settings.h"
#include "driver/settings_file.h"

namespace driver {
namespace {

using console::CheckIo;
using console::EndLine;
using console::kBlinkingLightRed;
using console::kLightBlue;
using console::kLightGreen;
using console::kMagenta;
using console::kRed;
using console::kWhite;
using console::SetTextColor;
using console::WriteText;

constexpr std::uint16_t kUnit = 0x0003;

/// What a failed answer is replaced with; no answer that passes equals it.
constexpr std::string_view kWrong = "WRONG";

struct Question {
  std::string_view prompt;
  bool (*passes)(const std::string&);
  std::string_view message;
};

constexpr std::array<Question, 3> kQuestions = {{
    {"Enter the path to the data files. e.g. C:\\QRX\\DATA\\ : ", PathAnswerPasses,
     "Invalid Format! Please enter like C:\\QRX\\DATA\\"},
    {"Enter the FLAG (Do not enter number(s)!) : ", FlagAnswerPasses,
     "Invalid Format! Please enter ONE CHARACTER (A-Z) : "},
    {"Enter the # of filepoints : ", PointsAnswerPasses,
     "Invalid Format! Please enter a NUMBER up to 32000"},
}};

void ShowModeTitle() {
  ShowBanner();
  EndLine();
  CheckIo(kUnit);
  SetTextColor(kMagenta);
  WriteText("                      Configuration Mode!");
  EndLine();
  CheckIo(kUnit);
}

void Line(std::string_view text = {}) {
  WriteText(text);
  EndLine();
  CheckIo(kUnit);
}

}  // namespace

bool PathAnswerPasses(const std::string& answer) {
  return answer.find('\\') != std::string::npos && answer.find(':') != std::string::npos;
}

bool FlagAnswerPasses(const std::string& answer) {
  return answer.size() <= 1;
}

bool PointsAnswerPasses(const std::string& answer) {
  const ParsedNumber number = ParseNumber(answer);
  // Below -32768 the number would not fit a balance, so it fails like one above 32000.
  return number.code == 0 && number.value <= 32000 && FitsPoints(number.value);
}

void RunConfigMode() {
  Settings settings;

  ShowModeTitle();
  Line();
  for (std::size_t k = 0; k < kQuestions.size(); ++k) {
    const Question& q = kQuestions[k];
    std::string& answer = settings.ConfigLines[k];
    do {
      SetTextColor(kLightBlue);
      WriteText(q.prompt);
      CheckIo(kUnit);
      SetTextColor(kWhite);
      answer = console::ReadLine();
      CheckIo(kUnit);
      if (!q.passes(answer)) {
        SetTextColor(kBlinkingLightRed);
        Line(q.message);
        answer = kWrong;
      }
    } while (answer == kWrong);
  }

  ShowModeTitle();
  Line();
  Line();
  Line();
  SetTextColor(kLightGreen);
  Line("Creating your configuration file in CURRENT DIRECTORY!!!!!");
  Line("Make sure you run this in the SAME directory as THE .CFG!!!");
  Line();
  WriteSettingsFile(settings);
  Line();
  SetTextColor(kRed);
  Line("Please restart the program!");
  console::EndProgram(0);
}

}  // namespace driver
