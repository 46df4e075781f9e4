// talquil.exe, the Windows build, under wine on a pseudo-terminal, read through libvterm as
// the Linux program is: the banner and usage screen, a pass, the configuration mode, the
// run-time error report and a break; and a headless pass with no terminal at all.
// The build names the program and the wine that runs it (TALLYQUILL_WINDOWS_EXE); TALQUIL_EXE
// and TALQUIL_WINE in the environment name others. Without either the tests are skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/lock_holder.h"
#include "support/pty_session.h"
#include "support/screen_checks.h"
#include "support/texts.h"

namespace {

using testing_support::kBanner;
using testing_support::kZ;
using testing_support::Trimmed;

using testing_support::Board;
using testing_support::ExpectShown;
using testing_support::FixtureUser;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::StartOptions;
using testing_support::TempDir;

constexpr int kWaitMs = 30000;  // wine takes its time to start
const std::string kPathPrompt = "Enter the path to the data files. e.g. C:\\QRX\\DATA\\ : ";

// How to start talquil.exe under wine, or nothing when the Windows build is not at hand.
std::string Setting(const char* variable, const char* built_in) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : built_in;
}

std::optional<StartOptions> UnderWine() {
#ifdef TALQUIL_EXE_PATH
  const std::string exe = Setting("TALQUIL_EXE", TALQUIL_EXE_PATH);
  const std::string wine = Setting("TALQUIL_WINE", TALQUIL_WINE_PATH);
  const std::string prefix = Setting("WINEPREFIX", TALQUIL_WINEPREFIX_PATH);
#else
  const std::string exe = Setting("TALQUIL_EXE", "");
  const std::string wine = Setting("TALQUIL_WINE", "");
  const std::string prefix = Setting("WINEPREFIX", "");
#endif
  if (exe.empty() || wine.empty()) return std::nullopt;
  StartOptions options;
  options.program = exe;
  options.launcher = wine;
  options.output_on_terminal = true;
  options.env = {{"WINEDEBUG", "-all"}};
  if (!prefix.empty()) options.env.emplace_back("WINEPREFIX", prefix);
  return options;
}

#define START_UNDER_WINE(options)                          \
  const std::optional<StartOptions> options = UnderWine(); \
  if (!options) GTEST_SKIP() << "TALQUIL_EXE and TALQUIL_WINE are not set"

TEST(WineTest, TheBannerAndTheUsageScreen) {
  START_UNDER_WINE(options);
  TempDir dir;
  PtySession s({}, dir.path(), *options);
  EXPECT_EQ(s.WaitExit(kWaitMs).status, 0);
  ExpectShown(s, 1, 1, kBanner, 14);
  // The Windows console has no blinking cells: blinking light red shows as light red.
  ExpectShown(s, 11, 10, "Error! Cfgfile not found, so you must enter the parameters!", 12);
  ExpectShown(s, 20, 12, "Usage : TALQUIL pathtodata flag filepoints", 15);
  ExpectShown(s, 18, 14, "Example : TALQUIL C:\\QRX\\DATA\\ Z 32000", 9);
}

TEST(WineTest, APass) {
  START_UNDER_WINE(options);
  Board board(
      {{"Ada Quill", 120, {{kZ, 1}}}, {"Bram Ledger", -40, {}}, {"Cleo Tally", 7, {{kZ, 9}}}});
  PtySession s({board.DataPath(), "Z", "500"}, board.path(), *options);
  EXPECT_EQ(s.WaitExit(kWaitMs).status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  ExpectShown(s, 1, 4, "            Giving all users with flag Z 500 filepoints", 5);
  ExpectShown(s, 10, 10, "User Name      : ", 9);
  ExpectShown(s, 28, 10, "Cleo Tally", 14);
  EXPECT_EQ(Trimmed(s.Text(28, 11, 30)), "Yes");
  EXPECT_EQ(Trimmed(s.Text(28, 12, 30)), "7");
  EXPECT_EQ(Trimmed(s.Text(28, 13, 30)), "500");
  EXPECT_EQ(s.cursor_row(), 14);
}

TEST(WineTest, TheConfigurationModeWithItsEditingKeys) {
  START_UNDER_WINE(options);
  TempDir dir;
  PtySession s({"-c"}, dir.path(), *options);
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt), kWaitMs)) << s.Dump();
  // Backspace erases a character and Ctrl-A the line; a POSIX path does not pass on Windows.
  // (Ctrl-S is left out: wine leaves the terminal's flow control on, so it would stop output.)
  s.Send("ab\x7f\x7f/srv/x/\r");
  ASSERT_TRUE(s.WaitForText("Invalid Format! Please enter like C:\\QRX\\DATA\\")) << s.Dump();
  s.Send(
      "zz\x01"
      "C:\\QRX\\DATAx\x7f\\\r");
  ASSERT_TRUE(s.WaitForText("Enter the FLAG")) << s.Dump();
  // Ctrl-D takes the character last entered at the next position: from the line before.
  s.Send("\x04\r32000\r");
  EXPECT_EQ(s.WaitExit(kWaitMs).status, 0) << s.Dump();
  const auto bytes = ReadBytes(dir.File("tallyq.cfg"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            testing_support::SettingsFileText("C:\\QRX\\DATA\\", "C", "32000"));
  EXPECT_TRUE(s.WaitForText("Please restart the program!"));
}

TEST(WineTest, AMissingFolderEndsWithTheReportAndCode3) {
  START_UNDER_WINE(options);
  TempDir dir;
  PtySession s({dir.path() + "/nowhere/", "Z", "5"}, dir.path(), *options);
  EXPECT_EQ(s.WaitExit(kWaitMs).status, 3);
  EXPECT_NE(s.Dump().find("Runtime error 003 at "), std::string::npos) << s.Dump();
}

TEST(WineTest, ABreakEndsThePassWith255) {
  START_UNDER_WINE(options);
  std::vector<FixtureUser> users;
  for (int i = 0; i < 1000; ++i) users.push_back({"user " + std::to_string(i), 1, {{kZ, 1}}});
  Board board(users);
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), *options);
  ASSERT_TRUE(s.WaitForText("user 20", kWaitMs)) << s.Dump();
  s.Send("\x03");
  EXPECT_EQ(s.WaitExit(kWaitMs).status, 255);
  EXPECT_NE(s.Dump().find("^C"), std::string::npos) << s.Dump();
  EXPECT_NE(board.UserFile(), board.AfterPass(kZ, 9)) << "the pass was cut short";
}

// The helper that runs a program in its own console (built beside talquil.exe, or
// TALQUIL_BREAK_HELPER): it sends a Ctrl-Break once the test makes the file it waits for, and
// writes "helper-after" once the program has ended.
std::string BreakHelper(const std::string& exe) {
  const std::string helper = Setting("TALQUIL_BREAK_HELPER", "");
  return helper.empty() ? exe.substr(0, exe.find_last_of('/') + 1) + "ctrl_break_helper.exe"
                        : helper;
}

// Ctrl-Break, sent into the console, is a break too.
TEST(WineTest, ACtrlBreakEndsThePassWith255) {
  START_UNDER_WINE(options);
  const std::string exe = options->program;
  const std::string helper = BreakHelper(exe);
  ASSERT_FALSE(ReadBytes(helper).empty()) << "no helper at " << helper;
  std::vector<FixtureUser> users;
  for (int i = 0; i < 1000; ++i) users.push_back({"user " + std::to_string(i), 1, {{kZ, 1}}});
  Board board(users);
  StartOptions through_helper = *options;
  through_helper.program = helper;
  PtySession s({"break-now", exe, board.DataPath(), "Z", "9"}, board.path(), through_helper);
  ASSERT_TRUE(s.WaitForText("user 20", kWaitMs)) << s.Dump();
  testing_support::WriteBytes(board.File("break-now"), std::string("now"));
  EXPECT_EQ(s.WaitExit(kWaitMs).status, 255);
  EXPECT_NE(s.Dump().find("^C"), std::string::npos) << s.Dump();
  EXPECT_NE(board.UserFile(), board.AfterPass(kZ, 9)) << "the pass was cut short";
}

// What the next program writes in the console after talquil.exe stands in the console's own
// colour (the helper makes it light cyan), not in a colour the program chose, after each way
// of ending.
TEST(WineTest, TheConsoleGetsItsOwnColourBack) {
  START_UNDER_WINE(options);
  const std::string exe = options->program;
  const std::string helper = BreakHelper(exe);
  ASSERT_FALSE(ReadBytes(helper).empty()) << "no helper at " << helper;
  Board board({{"Ada", 1, {{kZ, 1}}}, {"Bram", 2, {}}});
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"a pass, in yellow", {board.DataPath(), "Z", "9"}},
      {"the usage screen, in light blue", {board.DataPath()}},
      {"the not-a-number screen, blinking", {board.DataPath(), "Z", "12a"}},
  };
  for (const Case& c : cases) {
    StartOptions through_helper = *options;
    through_helper.program = helper;
    std::vector<std::string> args = {"never", exe};
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtySession s(args, board.path(), through_helper);
    s.WaitExit(kWaitMs);
    ASSERT_NE(s.Dump().find("helper-after"), std::string::npos) << c.what << "\n" << s.Dump();
    int row = 1;
    for (int r = 1; r <= 25; ++r) {
      if (s.Row(r).find("helper-after") != std::string::npos) row = r;
    }
    const auto cell = s.Cell(1, row);
    EXPECT_EQ(cell.text, "h") << c.what;
    EXPECT_EQ(cell.foreground, 11) << c.what << ": the console's own light cyan";
    EXPECT_FALSE(cell.blink) << c.what;
  }
}

// A second Windows process holds record 5 locked with LockFileEx and changes it meanwhile:
// the pass stands at record 5 until the node lets go (once the test has seen it wait), then
// re-reads the record, keeps the change and sets only the balance. The node holds on until the
// test tells it, so a slow start of wine on a loaded machine cannot outrun it.
TEST(WineTest, ALockedRecordIsWaitedFor) {
  START_UNDER_WINE(options);
  const std::string exe = options->program;
  const std::string holder = exe.substr(0, exe.find_last_of('/') + 1) + "record_lock_holder.exe";
  ASSERT_FALSE(ReadBytes(holder).empty()) << "no holder at " << holder;
  std::vector<FixtureUser> users;
  for (int i = 0; i < 20; ++i) users.push_back({"user " + std::to_string(i), 1, {{kZ, 1}}});
  Board board(users);
  testing_support::LockHolder node(
      {options->launcher, holder, board.UserFilePath(), "5", board.File("let-go"), "1234"},
      options->env);
  ASSERT_TRUE(node.locked());
  PtySession s({board.DataPath(), "Z", "77"}, board.path(), *options);
  ASSERT_TRUE(s.WaitForText("user 5", kWaitMs)) << s.Dump();
  s.ReadFor(500);
  EXPECT_EQ(Trimmed(s.Text(28, 10, 30)), "user 5") << "the pass stands at the locked record";
  testing_support::WriteBytes(board.File("let-go"), std::string("now"));
  const auto result = s.WaitExit(kWaitMs);
  EXPECT_EQ(result.status, 0) << s.Dump();
  EXPECT_EQ(node.Wait(), 0);
  auto want = board.AfterPass(kZ, 77);
  for (std::size_t b = 1000; b < 1010; ++b) want[5 * testing_support::kRecordBytes + b] = 0xEE;
  EXPECT_EQ(board.UserFile(), want);
}

TEST(WineTest, AHeadlessPassWithoutATerminal) {
  START_UNDER_WINE(options);
  Board board({{"Ada", 1, {{kZ, 1}}}, {"Bram", 2, {}}});
  const auto result = testing_support::RunHeadless({board.DataPath(), "A", "77"}, board.path(), {},
                                                   -1, kWaitMs, *options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.UserFile(), board.AfterPass(1, 77));
}

}  // namespace
