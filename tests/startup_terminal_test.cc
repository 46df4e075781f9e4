// Start-up as the operator sees it: the banner, the usage screen, the not-a-number screen,
// the run-time error report and a break, on a real pseudo-terminal.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/screen_checks.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::ExpectShown;
using testing_support::FixtureUser;
using testing_support::IsReport;
using testing_support::kBanner;
using testing_support::PtySession;

const std::vector<FixtureUser> kUsers = {{"Ada Quill", 10, {{26, 1}}}, {"Bram Tally", 20, {}}};

void ExpectBanner(const PtySession& s) {
  EXPECT_EQ(s.Row(1), kBanner);
  ExpectShown(s, 1, 1, kBanner, 14, false);
}

// The usage screen, as ever, then `told` below it on row 15, where the program left the
// cursor when it gave the terminal back: why the screen came.
void ExpectUsageScreen(PtySession& s, const std::string& told, int columns = 80) {
  const auto result = s.WaitExit();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "") << "nothing on standard output";
  ExpectBanner(s);
  ExpectShown(s, 11, 10, "Error! Cfgfile not found, so you must enter the parameters!", 12, true);
  ExpectShown(s, 20, 12, "Usage : TALQUIL pathtodata flag filepoints", 15, false);
  ExpectShown(s, 18, 14, "Example : TALQUIL C:\\QRX\\DATA\\ Z 32000", 9, false);
  for (int row : {2, 3, 4, 5, 6, 7, 8, 9, 11, 13}) EXPECT_EQ(s.Row(row), "") << row;
  EXPECT_EQ(s.Row(15), told.substr(0, static_cast<std::size_t>(columns)));
  EXPECT_TRUE(testing_support::ToldLast(s.raw(), told));
  EXPECT_TRUE(s.EchoAndLineModeOn()) << "the terminal is given back as it was";
}

std::string NotFoundHere(const std::string& folder) {
  return "talquil: tallyq.cfg: not found in " + folder + " (the current folder)";
}

std::string TooFew(const char* given) {
  return std::string("talquil: ") + given +
         ": give DATAPATH FLAG POINTS, or none to use tallyq.cfg";
}

TEST(StartupTest, NoArgumentsAndNoSettingsFileShowTheUsageScreen) {
  testing_support::TempDir dir;
  PtySession s({}, dir.path());
  ExpectUsageScreen(s, NotFoundHere(dir.path()));
}

// With one or two arguments, or a first argument that only looks like the switch, the
// settings file is never consulted, even though it is valid and would lead to the pass.
TEST(StartupTest, IncompleteCommandLinesShowTheUsageScreenWithoutTheSettingsFile) {
  struct Case {
    std::vector<std::string> args;
    const char* given;
  } cases[] = {{{"/srv/board/"}, "1 argument given"},
               {{"/srv/board/", "Z"}, "2 arguments given"},
               {{"-cx"}, "1 argument given"},
               {{"/c"}, "1 argument given"},
               {{"-cC"}, "1 argument given"},
               {{"x", "Z", ""}, "POINTS, the third argument, is empty"}};
  for (const Case& c : cases) {
    Board board(kUsers);
    board.WriteSettings(board.DataPath(), "Z", "99");
    PtySession s(c.args, board.path());
    ExpectUsageScreen(s, TooFew(c.given));
    EXPECT_EQ(board.UserFile(), board.Original()) << c.args[0];
    const auto headless = testing_support::RunHeadless(c.args, board.path());
    EXPECT_TRUE(headless.err.ends_with(TooFew(c.given) + "\n")) << headless.err;
  }
}

TEST(StartupTest, AScreenOfAnotherSizeIsUsedAsItIs) {
  testing_support::TempDir dir;
  PtySession s({}, dir.path(), 100, 30);
  ExpectUsageScreen(s, NotFoundHere(dir.path()), 100);
}

// The not-a-number screen; `told`, when given, below it from row 11, where the program left
// the cursor.
void ExpectNotANumber(PtySession& s, const std::string& points_text, const std::string& told = {}) {
  const auto result = s.WaitExit();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  const std::string line = "Sorry, but " + points_text + " is not a number!";
  ExpectShown(s, 10, 10, line, 12, true);
  const int told_rows = told.empty() ? 0 : static_cast<int>((told.size() + 79) / 80);
  for (int row = 1; row <= 25; ++row) {
    if (row != 10 && (row < 11 || row >= 11 + told_rows)) {
      EXPECT_EQ(s.Row(row), "") << "the screen was cleared: row " << row;
    }
  }
  if (told.empty()) {
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 11);
    EXPECT_EQ(s.raw().find("talquil: "), std::string::npos);
  } else {
    EXPECT_EQ(s.Row(11), told.substr(0, 80));
    EXPECT_TRUE(testing_support::ToldLast(s.raw(), told));
  }
}

TEST(StartupTest, APointsTextThatIsNoNumberOrDoesNotFitShowsTheNotANumberScreen) {
  for (const std::string points : {"12a", "12 ", "1.5", "$", "32768", "40000", "-32769", "$FFFF"}) {
    Board board(kUsers);
    PtySession s({board.DataPath(), "Z", points}, board.path());
    ExpectNotANumber(s, points);
    EXPECT_EQ(board.UserFile(), board.Original()) << "the user file is never touched: " << points;
  }
}

TEST(StartupTest, AnEmptySettingsFileGivesAnEmptyPointsText) {
  Board board(kUsers);
  testing_support::WriteBytes(board.File("tallyq.cfg"), "");
  PtySession s({}, board.path());
  ExpectNotANumber(s, "");
  EXPECT_EQ(s.Text(10, 10, 28), "Sorry, but  is not a number!");
}

TEST(StartupTest, SettingsFileWithLineFeedsOnlyIsOneLongLine) {
  Board board(kUsers);
  testing_support::WriteBytes(board.File("tallyq.cfg"), board.DataPath() + "\nZ\n5\n");
  PtySession s({}, board.path());
  ExpectNotANumber(s, "",
                   "talquil: tallyq.cfg: its lines end with LF alone; the settings file's lines "
                   "must end with CR LF");
}

// Without a terminal (cron, a script) nobody sees the screen, so an operator's mistake is
// told on standard error as plain lines; standard output stays for the report alone, and the
// status stays 0. On a terminal the tests above see nothing below the screens' lines.
TEST(StartupTest, HeadlessTheMistakesAreToldOnStandardError) {
  const std::string usage =
      "Error! Cfgfile not found, so you must enter the parameters!\n"
      "Usage : TALQUIL pathtodata flag filepoints\n"
      "Example : TALQUIL C:\\QRX\\DATA\\ Z 32000\n";
  const std::string lf_settings =
      "talquil: tallyq.cfg: its lines end with LF alone; the settings file's lines must end "
      "with CR LF\nSorry, but  is not a number!\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::string settings = "";  // a settings file of these bytes, when not empty
  } cases[] = {
      {{"/srv/bbs/data/", "Z", "5OO"}, "Sorry, but 5OO is not a number!\n"},
      {{"/srv/bbs/data/", "Z", ""}, usage + TooFew("POINTS, the third argument, is empty") + "\n"},
      {{"/srv/bbs/data/", "Z"}, usage + TooFew("2 arguments given") + "\n"},
      {{}, usage + NotFoundHere("@") + "\n"},
      {{}, lf_settings, "/srv/bbs/data/\nZ\n500\n"},
  };
  for (Case& c : cases) {
    Board board(kUsers);
    if (const std::size_t at = c.err.find("@"); at != std::string::npos) {
      c.err.replace(at, 1, board.path());
    }
    if (!c.settings.empty()) testing_support::WriteBytes(board.File("tallyq.cfg"), c.settings);
    const auto result = testing_support::RunHeadless(c.args, board.path());
    const std::string what = c.args.empty() ? "no arguments" : c.args.back();
    EXPECT_EQ(result.status, 0) << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_EQ(result.err, c.err) << what;
  }
  {
    // A flag that names no flag grants nothing: from cron that is told, and the status stays 0.
    Board board(kUsers);
    const auto result = testing_support::RunHeadless({board.DataPath(), "ZZ", "5"}, board.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "talquil: the flag \"ZZ\" names no letter flag (A to Z): nobody was granted any "
              "file points\n");
    EXPECT_EQ(board.UserFile(), board.Original());
  }
  for (const bool no_flag : {true, false}) {
    // On a terminal the same told lines come once the terminal is given back, below the
    // screen; the screen's own text is not told again.
    Board board(kUsers);
    testing_support::WriteBytes(board.File("tallyq.cfg"), std::string("/x/\nZ\n500\n"));
    std::vector<std::string> args;
    if (no_flag) args = {board.DataPath(), "ZZ", "5"};
    PtySession s(args, board.path());
    EXPECT_EQ(s.WaitExit().status, 0);
    EXPECT_TRUE(testing_support::ToldLast(
        s.raw(), no_flag ? "talquil: the flag \"ZZ\" names no letter flag (A to Z): nobody was "
                           "granted any file points"
                         : "talquil: tallyq.cfg: its lines end with LF alone; the settings "
                           "file's lines must end with CR LF"))
        << s.Dump();
  }
  {
    // A run whose settings are whole tells nothing.
    Board board(kUsers);
    const auto result = testing_support::RunHeadless({board.DataPath(), "Z", "5"}, board.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(board.UserFile(), board.AfterPass(26, 5));
  }
}

// `--help`, `-h` and `--version` are answered as every tool answers them: plain text on
// standard output, exit status 0, and the screen never taken: nothing is sent to the terminal
// (no clearing, no colours), its modes stay, and the settings file is not looked at.
TEST(StartupTest, HelpAndVersionArePlainText) {
  struct Case {
    const char* argument;
    const char* starts;
  } cases[] = {
      {"--help", "Usage: talquil DATAPATH FLAG POINTS"},
      {"-h", "Usage: talquil DATAPATH FLAG POINTS"},
      {"--version", "talquil 1.2.0\n"},
  };
  for (const Case& c : cases) {
    Board board(kUsers);
    board.WriteSettings(board.DataPath(), "Z", "5");
    const auto headless = testing_support::RunHeadless({c.argument}, board.path());
    EXPECT_EQ(headless.status, 0) << c.argument;
    EXPECT_TRUE(headless.out.starts_with(c.starts)) << c.argument << ": " << headless.out;
    EXPECT_EQ(headless.err, "") << c.argument;
    PtySession s({c.argument}, board.path());
    const auto shown = s.WaitExit();
    EXPECT_EQ(shown.status, 0) << c.argument;
    EXPECT_EQ(shown.out, headless.out) << c.argument;
    EXPECT_EQ(s.raw(), "") << c.argument << ": the terminal was written to";
    EXPECT_TRUE(s.ModesAsAtStart()) << c.argument;
    EXPECT_EQ(board.UserFile(), board.Original()) << c.argument << ": no pass ran";
  }
  // They win over everything else on the line, as a sysop's other tools answer them: the
  // help, and no pass over the data path "--help".
  for (const char* argument : {"--help", "-h", "--version"}) {
    Board board(kUsers);
    const auto result = testing_support::RunHeadless({argument, "Z", "5"}, board.path());
    EXPECT_EQ(result.status, 0) << argument;
    EXPECT_EQ(result.out, testing_support::RunHeadless({argument}, board.path()).out) << argument;
    EXPECT_EQ(result.err, "") << argument;
    EXPECT_EQ(board.UserFile(), board.Original()) << argument;
  }
  // The help names the manual and every exit status.
  Board board(kUsers);
  const std::string help = testing_support::RunHeadless({"--help"}, board.path()).out;
  for (const char* said : {"man talquil", " 33 ", " 6 ", " 87 ", "101", "162", "255", "talquil -c",
                           "--undo", "--dry-run", "--journal", "--version", "-h", "-C", " -- "}) {
    EXPECT_NE(help.find(said), std::string::npos) << said;
  }
}

TEST(StartupTest, AFailedFileOperationEndsWithTheRunTimeErrorReport) {
  testing_support::TempDir dir;
  PtySession s({dir.path() + "/no-such-folder/", "Z", "5"}, dir.path());
  const auto result = s.WaitExit();
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(IsReport(result.out, 3));
  ExpectBanner(s);
  EXPECT_TRUE(s.EchoAndLineModeOn());
}

TEST(StartupTest, TwoFailingCallsReportDifferentLocations) {
  testing_support::TempDir dir;
  PtySession missing({dir.path() + "/none/", "Z", "5"}, dir.path());
  const std::string open_report = missing.WaitExit().out;
  // A partial record fails at the read, another call.
  testing_support::WriteBytes(dir.File("user.lst"), std::string(10, 'x'));
  PtySession partial({dir.path() + "/", "Z", "5"}, dir.path());
  const auto result = partial.WaitExit();
  EXPECT_EQ(result.status, 100);
  ASSERT_EQ(open_report.size(), result.out.size());
  EXPECT_NE(open_report.substr(20), result.out.substr(20));
}

// A break while the pass works: "^C" and a line end, exit status 255, nothing on standard
// output, the terminal restored, and no record left half written.
TEST(StartupTest, ABreakEndsTheProgramWith255) {
  struct Case {
    const char* what;
    int signal;  // 0: Ctrl-C typed at the terminal
  } cases[] = {{"Ctrl-C", 0}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const Case& c : cases) {
    std::vector<FixtureUser> users;
    for (int i = 0; i < 400; ++i) users.push_back({"user " + std::to_string(i), 1, {{26, 1}}});
    Board board(users);
    PtySession s({board.DataPath(), "Z", "9"}, board.path());
    ASSERT_TRUE(s.WaitForText("user 30")) << s.Dump();
    if (c.signal == 0) {
      s.Send("\x03");
    } else {
      s.Signal(c.signal);
    }
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, 255) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
    // The break shows right after the write that noticed it, and the cursor below it.
    const int row = s.cursor_row() - 1;
    const std::string shown = s.Row(row);
    EXPECT_EQ(shown.substr(shown.size() - 2), "^C") << c.what << "\n" << s.Dump();
    EXPECT_EQ(s.cursor_column(), 1) << c.what;
    if (c.signal != SIGHUP) {
      EXPECT_TRUE(s.EchoAndLineModeOn()) << c.what;
    }
    // Each record holds its old balance or the new one, nothing else.
    const auto after = board.UserFile();
    const auto none = board.Original();
    const auto all = board.AfterPass(26, 9);
    ASSERT_EQ(after.size(), none.size());
    std::size_t rewritten = 0;
    bool seen_old = false;
    for (std::size_t r = 0; r < users.size(); ++r) {
      const auto begin = static_cast<long>(r * testing_support::kRecordBytes);
      const auto end = begin + static_cast<long>(testing_support::kRecordBytes);
      const std::vector<std::uint8_t> got(after.begin() + begin, after.begin() + end);
      const bool is_new = got == std::vector<std::uint8_t>(all.begin() + begin, all.begin() + end);
      const bool is_old =
          got == std::vector<std::uint8_t>(none.begin() + begin, none.begin() + end);
      ASSERT_TRUE(is_new || is_old) << c.what << " record " << r;
      ASSERT_FALSE(is_new && seen_old) << "records are rewritten in order";
      seen_old = seen_old || is_old;
      if (is_new) ++rewritten;
    }
    EXPECT_GT(rewritten, 3u) << c.what;
    EXPECT_LT(rewritten, users.size()) << c.what;
  }
}

// However the run ends, the terminal gets its own colours back: a shell's prompt after it is
// never blinking red or yellow.
TEST(StartupTest, EveryEndingGivesTheTerminalItsOwnColoursBack) {
  std::vector<FixtureUser> many(150, FixtureUser{"someone", 1, {{26, 1}}});
  struct Case {
    const char* what;
    std::vector<FixtureUser> users;
    std::vector<std::string> args;  // after the data path, when there is one
    const char* data_path;          // below the board's folder; nullptr for no arguments
    const char* break_at;           // text on the screen at which Ctrl-C is typed, if any
    int status;
  } cases[] = {
      {"the usage screen", kUsers, {}, nullptr, nullptr, 0},
      {"the not-a-number screen", kUsers, {"Z", "many"}, "", nullptr, 0},
      {"a pass", kUsers, {"Z", "5"}, "", nullptr, 0},
      {"a run-time error report", kUsers, {"Z", "5"}, "nowhere/", nullptr, 3},
      {"a break", many, {"Z", "5"}, "", "User Name", 255},
  };
  for (const Case& c : cases) {
    Board board(c.users);
    std::vector<std::string> args;
    if (c.data_path != nullptr) args.push_back(board.DataPath() + c.data_path);
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtySession s(args, board.path(), 80, 25);
    if (c.break_at != nullptr) {
      ASSERT_TRUE(s.WaitForText(c.break_at)) << c.what << "\n" << s.Dump();
      s.Send("\x03");
    }
    EXPECT_EQ(s.WaitExit().status, c.status) << c.what;
    EXPECT_TRUE(s.PenIsDefault()) << c.what;
  }
}

}  // namespace
