// The configuration mode: its two screens, its three questions and their tests.

#include "driver/config_mode.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/told.h"
#include "driver/parse_number.h"
#include "driver/screens.h"
#include "driver/settings.h"
#include "driver/settings_file.h"
#include "ending/ending.h"
#include "host/paths.h"

namespace driver {
namespace {

using console::EndLine;
using console::SetTextColor;
using console::WriteText;

constexpr ending::Unit kUnit = ending::Unit::kConfigMode;

/// What a failed answer is replaced with; no answer that passes equals it.
constexpr std::string_view kWrong = "WRONG";

struct Question {
  std::string_view prompt;
  bool (*passes)(const std::string&);
  std::string_view message;
  std::string_view what;  // what the answer is, as a told line names it
};

constexpr std::array<Question, 3> kQuestions = {{
    {"Enter the path to the data files. e.g. C:\\QRX\\DATA\\ : ", PathAnswerPasses,
     "Invalid Format! Please enter like C:\\QRX\\DATA\\", "the data path"},
    {"Enter the FLAG (Do not enter number(s)!) : ", FlagAnswerPasses,
     "Invalid Format! Please enter ONE CHARACTER (A-Z) : ", "the flag"},
    {"Enter the # of filepoints : ", PointsAnswerPasses,
     "Invalid Format! Please enter a NUMBER up to 32000", "the points"},
}};

void ShowModeTitle() {
  ShowBanner();
  EndLine();
  ending::CheckIo(kUnit);
  SetTextColor(console::kMagenta);
  WriteText("                      Configuration Mode!");
  EndLine();
  ending::CheckIo(kUnit);
}

void Line(std::string_view text = {}) {
  WriteText(text);
  EndLine();
  ending::CheckIo(kUnit);
}

}  // namespace

bool PathAnswerPasses(const std::string& answer) {
  if (answer.find('\\') != std::string::npos && answer.find(':') != std::string::npos) {
    return true;
  }
  // A board on a POSIX system keeps its data under an absolute path such as /srv/board/data/.
  return host::StartsAtPosixRoot(answer);
}

bool FlagAnswerPasses(const std::string& answer) {
  return answer.size() <= 1;
}

bool PointsAnswerPasses(const std::string& answer) {
  const ParsedNumber number = ParseNumber(answer);
  // Below -32768 the number would not fit a balance, so it fails like one above 32000.
  return number.code == 0 && number.value <= 32000 && FitsPoints(number.value);
}

int RunConfigMode() {
  ConfigLines answers;

  ShowModeTitle();
  Line();
  console::NoteForTheEndOfInput(console::ToldLine(
      "the answers ended before all three had passed; no settings file was written"));
  for (std::size_t k = 0; k < kQuestions.size(); ++k) {
    const Question& q = kQuestions[k];
    std::string& answer = answers[k];
    do {
      SetTextColor(console::kLightBlue);
      WriteText(q.prompt);
      ending::CheckIo(kUnit);
      SetTextColor(console::kWhite);
      const console::ReadLineResult read = console::ReadLine();
      answer = read.text;
      ending::CheckIo(kUnit);
      // An answer that lost a character would name another path or number than the one
      // typed: it fails as a wrong answer does.
      if (!read.whole || !q.passes(answer)) {
        SetTextColor(console::kBlinkingLightRed);
        Line(q.message);
        // Piped answers: nobody sees the screen, so the message is told on standard error,
        // naming the question and the answer as read, since later answers then go to it.
        console::TellWhenHeadless({console::ToldLine(
            "answer " + std::to_string(k + 1) + " (" + std::string(q.what) + "), \"" +
            console::PlainTextOf(answer) + "\": " + std::string(q.message))});
        answer = kWrong;
      }
    } while (answer == kWrong);
  }

  ShowModeTitle();
  Line();
  Line();
  Line();
  SetTextColor(console::kLightGreen);
  Line("Creating your configuration file in CURRENT DIRECTORY!!!!!");
  Line("Make sure you run this in the SAME directory as THE .CFG!!!");
  Line();
  WriteSettingsFile(answers);
  Line();
  SetTextColor(console::kRed);
  Line("Please restart the program!");
  return 0;
}

}  // namespace driver
