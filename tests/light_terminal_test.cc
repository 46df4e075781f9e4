// A screen readable on a light terminal: the program asks the terminal its background, and on
// a light one draws its screen on the PC's black, as the board's own screen shows it. A dark
// terminal, one that does not answer and one that answers nothing at all get the screen of
// old, byte for byte; an answer is never taken for typed keys, whenever it comes; where the
// environment says what the background is, nothing is asked.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/board.h"
#include "support/emulator.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/texts.h"
#include "support/user_fixture.h"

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

// A board of `count` users, "User 1" on, each flagged: a pass of about `count` / 100 seconds,
// long enough for answers and typing to come while it runs.
testing_support::Board LongPassBoard(int count) {
  std::vector<testing_support::FixtureUser> users;
  for (int i = 1; i <= count; ++i) users.push_back({"User " + std::to_string(i), 5, {}});
  return testing_support::Board(users);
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

// A terminal that answers nothing owes its answers for two seconds after the question, and a
// sequence begun then waits long for its rest; an Escape the sysop types still erases the
// line, and the letters typed after it are kept, not taken with it for an Alt chord.
TEST(LightTerminalTest, AnEscapeTypedWhileTheAnswersAreOwedErasesTheLine) {
  TempDir dir;
  PtySession s({"-c"}, dir.path(), Answering("", true));
  ASSERT_TRUE(s.WaitForText(testing_support::Trimmed(testing_support::kPathPrompt))) << s.Dump();
  s.Send("junk\x1b");
  s.ReadFor(300);
  s.Send("C:\\QRX\\DATA\\\r");
  ASSERT_TRUE(s.WaitForText(testing_support::Trimmed(testing_support::kFlagPrompt))) << s.Dump();
  s.Send("Z\r32000\r");
  EXPECT_EQ(s.WaitExit().status, 0) << s.Dump();
  const auto bytes = testing_support::ReadBytes(dir.File("tallyq.cfg"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            testing_support::SettingsFileText("C:\\QRX\\DATA\\", "Z", "32000"));
}

// While a terminal that answers nothing still owes its answers, the pass listens for them in
// its pauses, and a break there ends the run with 255; at the end the program waits for them
// until the question's deadline, and a break cuts that wait short, the run's own status kept.
// Either way the terminal's modes are given back.
TEST(LightTerminalTest, ABreakWhileListeningForTheAnswersEndsTheRun) {
  const std::vector<testing_support::FixtureUser> users(300, {"A user", 5, {{26, 1}}});
  struct Case {
    const char* what;
    bool pass;
    int status;
  } cases[] = {
      {"during a pass", true, 255},
      {"at the end of the usage screen", false, 0},
  };
  for (const Case& c : cases) {
    testing_support::Board board(users);
    std::vector<std::string> args;
    if (c.pass) args = {board.DataPath(), "Z", "7"};
    PtySession s(args, board.path(), Answering("", true));
    s.ReadFor(100);
    s.Signal(SIGTERM);
    EXPECT_EQ(s.WaitExit(3000).status, c.status) << c.what;
    EXPECT_TRUE(s.ModesAsAtStart()) << c.what;
  }
}

// Whenever the answers come, they are never typed: a configuration mode whose terminal answers
// late (while the first answer is typed, at a later prompt, or both) writes exactly what was
// typed, and the screen, drawn at once on the terminal's own background, is drawn again on the
// PC's black from the first answer on.
TEST(LightTerminalTest, LateAnswersAreNeverTypedAndDrawTheScreenOnBlack) {
  using std::chrono::milliseconds;
  using testing_support::kFlagPrompt;
  using testing_support::kPathPrompt;
  using testing_support::kPointsPrompt;
  using testing_support::Trimmed;
  struct Case {
    const char* what;
    std::vector<int> after_ms;
  } cases[] = {
      {"800 ms after the question", {800}},
      {"3 s after the question", {3000}},
      {"800 ms and again 3 s after", {800, 3000}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    StartOptions options = Answering("rgb:ffff/ffff/ffff");
    options.answer_after_ms = c.after_ms;
    // The question goes out as the program starts.
    const auto asked = std::chrono::steady_clock::now();
    const auto read_until = [&asked](PtySession& s, int ms) {
      const auto left = asked + milliseconds(ms) - std::chrono::steady_clock::now();
      s.ReadFor(static_cast<int>(std::chrono::duration_cast<milliseconds>(left).count()));
    };
    // The times above only pace the typing; what is looked at is waited for, however slowly
    // a loaded machine runs the program: these answers given, and the cell drawn on black.
    const auto wait_for_black = [](PtySession& s, std::size_t answers, int column, int row) {
      for (int tries = 0;
           tries < 500 && (s.answered_at().size() < answers || s.Cell(column, row).background != 0);
           ++tries) {
        s.ReadFor(20);
      }
    };
    PtySession s({"-c"}, dir.path(), options);
    ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt))) << c.what << "\n" << s.Dump();
    EXPECT_EQ(s.Cell(10, 1).background, -1) << c.what << ": drawn at once, on its own background";
    s.Send("C:\\QRX");
    read_until(s, 1100);
    // The screen is drawn again on black as the answer comes, before any more key; until
    // then it stays on the terminal's own.
    if (c.after_ms.front() < 1100) {
      wait_for_black(s, 1, 10, 1);
      EXPECT_EQ(s.Cell(10, 1).background, 0) << c.what;
    } else if (s.answered_at().empty()) {
      EXPECT_EQ(s.Cell(10, 1).background, -1) << c.what;
    }
    s.Send("\\DATA\\\r");
    ASSERT_TRUE(s.WaitForText(Trimmed(kFlagPrompt))) << c.what << "\n" << s.Dump();
    s.Send("Z\r");
    ASSERT_TRUE(s.WaitForText(Trimmed(kPointsPrompt))) << c.what << "\n" << s.Dump();
    s.Send("320");
    read_until(s, 3400);
    wait_for_black(s, c.after_ms.size(), 3, 5);
    EXPECT_EQ(s.Row(5), kPathPrompt + "C:\\QRX\\DATA\\") << c.what;
    EXPECT_EQ(s.Row(6), kFlagPrompt + "Z") << c.what;
    EXPECT_EQ(s.Row(7), kPointsPrompt + "320") << c.what;
    EXPECT_EQ(s.Cell(3, 5).background, 0) << c.what << ": the typed answer on black too";
    s.Send("00\r");
    EXPECT_EQ(s.WaitExit().status, 0) << c.what;
    const auto bytes = testing_support::ReadBytes(dir.File("tallyq.cfg"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              testing_support::SettingsFileText("C:\\QRX\\DATA\\", "Z", "32000"))
        << c.what;
    EXPECT_EQ(s.Dump().find("rgb:"), std::string::npos) << c.what << "\n" << s.Dump();
    // Nothing on black before the first answer; the whole screen on black after it.
    ASSERT_FALSE(s.answered_at().empty()) << c.what;
    const std::size_t answered = s.answered_at().front();
    EXPECT_EQ(s.raw().substr(0, answered).find("\x1b[0;40m"), std::string::npos) << c.what;
    EXPECT_NE(s.raw().find("\x1b[0;40m\x1b[H\x1b[2J", answered), std::string::npos) << c.what;
    for (const auto& [column, row] : {std::pair{10, 1}, std::pair{3, 7}, std::pair{70, 20}}) {
      EXPECT_EQ(s.Cell(column, row).background, 0) << c.what << " at " << column << "," << row;
    }
  }
}

// A terminal that holds its answers back until it has seen the first frame: the frame comes
// on the terminal's own background, then the answers, then the whole screen on black.
TEST(LightTerminalTest, TheFirstFrameComesBeforeTheAnswers) {
  testing_support::Board board(std::vector<testing_support::FixtureUser>(20, {"A user", 5, {}}));
  StartOptions options = Answering("rgb:ffff/ffff/ffff");
  options.answers_after_frame = true;
  PtySession s({board.DataPath(), "Z", "7"}, board.path(), options);
  EXPECT_EQ(s.WaitExit().status, 0);
  ASSERT_FALSE(s.answered_at().empty());
  const std::size_t answered = s.answered_at().front();
  testing_support::Emulator before(80, 25);
  before.Feed(std::string_view(s.raw()).substr(0, answered));
  EXPECT_EQ(before.Row(1), testing_support::kBanner) << before.Dump();
  EXPECT_EQ(before.Cell(10, 1).background, -1);
  EXPECT_EQ(before.Cell(10, 1).foreground, 14);
  EXPECT_NE(s.raw().find("\x1b[0;40m\x1b[H\x1b[2J", answered), std::string::npos);
  EXPECT_EQ(s.Row(1), testing_support::kBanner);
  EXPECT_EQ(s.Cell(10, 1).background, 0);
  EXPECT_EQ(s.Cell(70, 20).background, 0);
  EXPECT_TRUE(s.ModesAsAtStart());
}

// A run that ends before the terminal's answers came waits for them (up to the question's
// deadline), so that none is left for the shell to read as typed text; the light one still
// draws the last screen on black.
TEST(LightTerminalTest, ARunEndingBeforeALateAnswerLeavesNothingForTheShell) {
  testing_support::Board board({{"A user", 5, {{26, 1}}}});
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"the usage screen", {}},
      {"a pass of one record", {board.DataPath(), "Z", "7"}},
  };
  for (const Case& c : cases) {
    StartOptions options = Answering("rgb:ffff/ffff/ffff");
    options.answer_after_ms = {300};
    options.shell_holds_terminal = true;
    PtySession s(c.args, board.path(), options);
    EXPECT_EQ(s.WaitExit().status, 0) << c.what;
    ASSERT_FALSE(s.answered_at().empty()) << c.what;
    EXPECT_EQ(s.LeftForTheShell(), "") << c.what;
    EXPECT_EQ(s.Cell(10, 1).background, 0) << c.what;
    EXPECT_TRUE(s.ModesAsAtStart()) << c.what;
  }
}

// An answer that comes during a pass, after the question's deadline, is read in the pass's
// pauses: the screen is drawn again on black from then on, while the pass goes on, and the
// answer is not left for the shell; what is typed once the answers are in is.
TEST(LightTerminalTest, AnAnswerDuringAPassDrawsItOnBlackAndTheTypingAfterIsTheShells) {
  // Three seconds of pass, so that an answer 600 ms in comes well before its end on a busy
  // machine too.
  testing_support::Board board = LongPassBoard(300);
  StartOptions options = Answering("rgb:ffff/ffff/ffff");
  options.answer_after_ms = {600};
  options.shell_holds_terminal = true;
  PtySession s({board.DataPath(), "Z", "7"}, board.path(), options);
  s.ReadFor(800);
  s.Send("ls");
  EXPECT_EQ(s.WaitExit().status, 0);
  ASSERT_FALSE(s.answered_at().empty());
  const std::size_t black = s.raw().find("\x1b[0;40m\x1b[H\x1b[2J", s.answered_at().front());
  ASSERT_NE(black, std::string::npos);
  // The pass was still under way: the status panel showed an earlier user than the last.
  testing_support::Emulator then(80, 25);
  then.Feed(std::string_view(s.raw()).substr(0, black));
  EXPECT_EQ(then.Text(28, 10, 5), "User ") << then.Dump();
  EXPECT_NE(then.Text(28, 10, 8), "User 300") << then.Dump();
  EXPECT_EQ(s.Cell(10, 1).background, 0);
  EXPECT_EQ(s.LeftForTheShell(), "ls");
  EXPECT_TRUE(s.ModesAsAtStart());
}

// A stop from outside while the answers are owed waits for them first, up to the question's
// deadline: the shell, which has the terminal while the program is stopped, reads none of them
// as typed text. Continued, the program draws its screen on black, as the answer said.
TEST(LightTerminalTest, AStopWhileTheAnswersAreOwedLeavesNoneForTheShell) {
  testing_support::Board board(std::vector<testing_support::FixtureUser>(150, {"A user", 5, {}}));
  StartOptions options = Answering("rgb:ffff/ffff/ffff");
  options.answer_after_ms = {300};
  options.as_job = true;
  options.shell_holds_terminal = true;
  PtySession s({board.DataPath(), "Z", "7"}, board.path(), options);
  ASSERT_TRUE(s.WaitForText(testing_support::kBanner)) << s.Dump();
  ASSERT_NE(s.raw().find(kAsked), std::string::npos) << "the terminal was asked";
  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitStopped()) << s.Dump();
  // The terminal's answers are due meanwhile, while the program is stopped.
  s.ReadFor(600);
  ASSERT_FALSE(s.answered_at().empty());
  EXPECT_EQ(s.LeftForTheShell(), "");
  s.Signal(SIGCONT);
  EXPECT_EQ(s.WaitExit().status, 0) << s.Dump();
  EXPECT_EQ(s.Cell(10, 1).background, 0);
  EXPECT_TRUE(s.ModesAsAtStart());
}

// A terminal that has answered nothing two seconds after the question answers nothing: a
// long pass stops listening for its answers then, so that what the sysop types later in the
// pass, for the shell, is still the shell's once it is over.
TEST(LightTerminalTest, WhatIsTypedOnceASilentTerminalIsGivenUpOnIsTheShells) {
  // Four seconds of pass; the typing comes two and a half seconds in.
  testing_support::Board board = LongPassBoard(400);
  StartOptions options = Answering("", true);
  options.shell_holds_terminal = true;
  PtySession s({board.DataPath(), "Z", "7"}, board.path(), options);
  ASSERT_TRUE(s.WaitForText("User 250", 20000)) << s.Dump();
  s.Send("ls");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.LeftForTheShell(), "ls");
  EXPECT_TRUE(s.ModesAsAtStart());
}

// A terminal that answered the background before two seconds had passed is no silent one:
// the device attributes that end its answers are still owed, and a pass that gets them late
// reads them, leaving for the shell only what the sysop typed after them.
TEST(LightTerminalTest, ATerminalThatBeganToAnswerStillOwesTheRestOfItsAnswers) {
  // Four seconds of pass; the background is answered at once, the attributes three seconds in.
  testing_support::Board board = LongPassBoard(400);
  StartOptions options = Answering("", true);
  options.shell_holds_terminal = true;
  PtySession s({board.DataPath(), "Z", "7"}, board.path(), options);
  ASSERT_TRUE(s.WaitForText(testing_support::kBanner)) << s.Dump();
  s.Send("\x1b]11;rgb:ffff/ffff/ffff\x1b\\");
  s.ReadFor(3000);
  s.Send("\x1b[?62;22c");
  ASSERT_TRUE(s.WaitForText("User 350", 20000)) << s.Dump();
  s.Send("ls");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.LeftForTheShell(), "ls");
  EXPECT_EQ(s.Cell(10, 1).background, 0);
  EXPECT_TRUE(s.ModesAsAtStart());
}

// Where the environment says what the background is, nothing is asked: COLORFGBG's dark text
// on a light background draws on black; its light text on a dark one, and the Linux console,
// draw the screen a dark terminal gets. The terminal would answer white if asked.
TEST(LightTerminalTest, TheEnvironmentSettlesItWithNoQuestion) {
  TempDir dir;
  PtySession dark({}, dir.path(), Answering("rgb:0000/0000/0000"));
  EXPECT_EQ(dark.WaitExit().status, 0);
  const std::string dark_screen = AfterTheQuestion(dark);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    bool light;
  } cases[] = {
      {"COLORFGBG=0;15", {{"COLORFGBG", "0;15"}}, true},
      {"COLORFGBG=15;0", {{"COLORFGBG", "15;0"}}, false},
      {"TERM=linux", {{"TERM", "linux"}}, false},
  };
  for (const Case& c : cases) {
    StartOptions options = Answering("rgb:ffff/ffff/ffff");
    options.env = c.env;
    PtySession s({}, dir.path(), options);
    EXPECT_EQ(s.WaitExit().status, 0) << c.what;
    EXPECT_EQ(s.raw().find("\x1b]11;"), std::string::npos) << c.what << ": asked nothing";
    EXPECT_EQ(s.raw().find("\x1b[c"), std::string::npos) << c.what << ": asked nothing";
    EXPECT_EQ(s.Row(1), testing_support::kBanner) << c.what;
    EXPECT_EQ(s.Cell(10, 1).background, c.light ? 0 : -1) << c.what;
    EXPECT_EQ(s.Cell(70, 20).background, c.light ? 0 : -1) << c.what;
    if (!c.light) {
      EXPECT_EQ(s.raw(), dark_screen) << c.what << ": as a dark terminal's";
    }
  }
}

}  // namespace
