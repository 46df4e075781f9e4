// A screen readable on a light terminal: the program asks the terminal its background, and on
// a light one draws its screen on the PC's black, as the board's own screen shows it. A dark
// terminal, one that does not answer and one that answers nothing at all get the screen of
// old, byte for byte; an answer is never taken for typed keys, and a break while waiting for
// it ends the run as a break does.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/texts.h"

namespace {

using testing_support::PtySession;
using testing_support::StartOptions;
using testing_support::TempDir;

constexpr char kAsked[] = "\x1b]11;?\x1b\\\x1b[c";

StartOptions Answering(const std::string& background, bool nothing = false) {
  StartOptions options;
  options.terminal_background = background;
  options.answers_nothing = nothing;
  return options;
}

// What the program sent after its question: the screen.
std::string AfterTheQuestion(const PtySession& s) {
  const std::string& raw = s.raw();
  const std::size_t asked = raw.find(kAsked);
  EXPECT_NE(asked, std::string::npos) << "the terminal was asked";
  return asked == std::string::npos ? raw : raw.substr(asked + sizeof kAsked - 1);
}

TEST(LightTerminalTest, ALightTerminalGetsThePcsBlackTheOthersTheScreenOfOld) {
  struct Case {
    const char* what;
    StartOptions options;
  } cases[] = {
      {"white", Answering("rgb:ffff/ffff/ffff")},
      {"black", Answering("rgb:0000/0000/0000")},
      {"no colour", Answering("")},
      {"no answer at all", Answering("", true)},
  };
  std::vector<std::string> screens;
  TempDir dir;
  for (const Case& c : cases) {
    PtySession s({}, dir.path(), c.options);
    EXPECT_EQ(s.WaitExit().status, 0) << c.what;
    EXPECT_EQ(s.Row(1), testing_support::kBanner) << c.what;
    const bool light = std::string(c.what) == "white";
    // The banner's yellow, and a blank cell, on the PC's black or on the terminal's own.
    EXPECT_EQ(s.Cell(10, 1).foreground, 14) << c.what;
    EXPECT_EQ(s.Cell(10, 1).background, light ? 0 : -1) << c.what;
    EXPECT_EQ(s.Cell(70, 20).background, light ? 0 : -1) << c.what;
    EXPECT_TRUE(s.ModesAsAtStart()) << c.what;
    screens.push_back(AfterTheQuestion(s));
  }
  EXPECT_NE(screens[0], screens[1]);
  EXPECT_EQ(screens[1], screens[2]) << "a dark terminal gets the screen of old";
  EXPECT_EQ(screens[1], screens[3]) << "and so does one that answers nothing";
}

// The answers are the terminal's, never typed keys: the configuration mode's first answer
// line holds only what the sysop types.
TEST(LightTerminalTest, AnAnswerIsNeverTakenForTypedKeys) {
  TempDir dir;
  PtySession s({"-c"}, dir.path(), Answering("rgb:ffff/ffff/ffff"));
  ASSERT_TRUE(s.WaitForText(testing_support::Trimmed(testing_support::kPathPrompt))) << s.Dump();
  s.Send("C:\\QRX\\DATA\\\r");
  ASSERT_TRUE(s.WaitForText(testing_support::Trimmed(testing_support::kFlagPrompt))) << s.Dump();
  s.Send("Z\r32000\r");
  EXPECT_EQ(s.WaitExit().status, 0) << s.Dump();
  const auto bytes = testing_support::ReadBytes(dir.File("tallyq.cfg"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            testing_support::SettingsFileText("C:\\QRX\\DATA\\", "Z", "32000"));
  EXPECT_EQ(s.Dump().find("rgb:"), std::string::npos) << s.Dump();
}

// Keys typed while the program waits for an answer that never comes are the sysop's first
// answers, not lost: the configuration mode takes them all and writes its settings file.
TEST(LightTerminalTest, KeysTypedWhileTheQuestionWaitsAreKept) {
  TempDir dir;
  PtySession s({"-c"}, dir.path(), Answering("", true));
  for (int tries = 0; tries < 250 && s.raw().find(kAsked) == std::string::npos; ++tries) {
    s.ReadFor(20);
  }
  ASSERT_NE(s.raw().find(kAsked), std::string::npos) << "the terminal was asked";
  s.Send("C:\\QRX\\DATA\\\rZ\r32000\r");
  EXPECT_EQ(s.WaitExit().status, 0) << s.Dump();
  const auto bytes = testing_support::ReadBytes(dir.File("tallyq.cfg"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            testing_support::SettingsFileText("C:\\QRX\\DATA\\", "Z", "32000"));
}

// A break while the program waits for a terminal that answers nothing ends the run with 255,
// the terminal's modes given back.
TEST(LightTerminalTest, ABreakWhileWaitingForTheAnswerEndsTheRun) {
  TempDir dir;
  PtySession s({}, dir.path(), Answering("", true));
  s.ReadFor(100);
  s.Signal(SIGTERM);
  EXPECT_EQ(s.WaitExit(3000).status, 255);
  EXPECT_TRUE(s.ModesAsAtStart());
}

}  // namespace
