// talquil.exe, the Windows build, under wine on a pseudo-terminal, read through libvterm: the
// cases of Windows alone (Ctrl-Break, a record locked with LockFileEx, the console's own
// colour, a run with no terminal at all). What every build must do stands in
// program_terminal_test.cc.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/lock_holder.h"
#include "support/programs.h"
#include "support/pty_session.h"
#include "support/texts.h"

namespace {

using testing_support::kZ;
using testing_support::Trimmed;

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::Program;
using testing_support::ProgramUnderTest;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::StartOptions;
using testing_support::TempDir;

// talquil.exe under wine, or the test is skipped.
#define START_UNDER_WINE(found)                                                           \
  const std::optional<ProgramUnderTest> found = testing_support::Find(Program::kWindows); \
  if (!found) GTEST_SKIP() << "no Windows build (TALLYQUILL_WINDOWS_EXE) or wine";        \
  const StartOptions* const options = &found->options;                                    \
  const int kWaitMs = found->wait_ms

// The helper that runs a program in its own console (built beside talquil.exe, or
// TALQUIL_BREAK_HELPER): it sends a Ctrl-Break once the test makes the file it waits for, and
// writes "helper-after" once the program has ended.
std::string BreakHelper(const ProgramUnderTest& windows) {
  const char* helper = std::getenv("TALQUIL_BREAK_HELPER");
  return helper != nullptr && *helper != '\0'
             ? helper
             : testing_support::BesideWindowsProgram(windows, "ctrl_break_helper.exe");
}

// Ctrl-Break, sent into the console, is a break too.
TEST(WineTest, ACtrlBreakEndsThePassWith255) {
  START_UNDER_WINE(found);
  const std::string exe = options->program;
  const std::string helper = BreakHelper(*found);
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
  START_UNDER_WINE(found);
  const std::string exe = options->program;
  const std::string helper = BreakHelper(*found);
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
  START_UNDER_WINE(found);
  const std::string exe = options->program;
  const std::string holder =
      testing_support::BesideWindowsProgram(*found, "record_lock_holder.exe");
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
  START_UNDER_WINE(found);
  Board board({{"Ada", 1, {{kZ, 1}}}, {"Bram", 2, {}}});
  const auto result = testing_support::RunHeadless({board.DataPath(), "A", "77"}, board.path(), {},
                                                   -1, kWaitMs, *options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.UserFile(), board.AfterPass(1, 77));
}

// What the Windows build writes as plain text is in the console's code page, as the board's
// own screen shows it: a told line keeps a code-page letter of the path as it is (é is byte
// 0x82) and ends without the system's final full stop, and a preview's names are the record's
// bytes, not UTF-8.
TEST(WineTest, PlainLinesAreInTheConsolesCodePage) {
  START_UNDER_WINE(found);
  TempDir dir;
  const std::string folder = dir.File("Gw\xc3\xa9n");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const auto missing =
      testing_support::RunHeadless({folder + "/", "Z", "5"}, dir.path(), {}, -1, kWaitMs, *options);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("Gw\x82n/user.lst: "), std::string::npos) << missing.err;
  EXPECT_TRUE(missing.err.ends_with("user.lst: File not found\r\n")) << missing.err;

  Board board({{"Gw\x82n", 1, {{kZ, 1}}}, {"Bram", 2, {}}});
  const auto preview = testing_support::RunHeadless({"-n", board.DataPath(), "Z", "5"},
                                                    board.path(), {}, -1, kWaitMs, *options);
  EXPECT_EQ(preview.status, 0);
  // The name's four bytes take four columns of the name's 35.
  EXPECT_NE(
      preview.out.find("\r\n      0  Gw\x82n" + std::string(31, ' ') + "       1 ->      5\r\n"),
      std::string::npos)
      << preview.out;
}

// A standard output that refuses the write is a failure on Windows too, and a journal that
// exists already is never overwritten.
TEST(WineTest, ARefusedOutputFailsAndAnExistingJournalIsKept) {
  START_UNDER_WINE(found);
  Board board({{"Ada", 1, {{kZ, 1}}}, {"Bram", 2, {}}});
  StartOptions closed = *options;
  closed.closed = {1};
  const auto help = testing_support::RunHeadless({"--help"}, board.path(), {}, -1, kWaitMs, closed);
  EXPECT_EQ(help.status, 6);
  const std::string journal = board.File("pass.jnl");
  testing_support::WriteBytes(journal, std::string("a sysop's notes\n"));
  const auto pass = testing_support::RunHeadless({board.DataPath(), "Z", "5", "--journal", journal},
                                                 board.path(), {}, -1, kWaitMs, *options);
  EXPECT_EQ(pass.status, 80);
  const auto kept = ReadBytes(journal);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "a sysop's notes\n");
  EXPECT_EQ(board.UserFile(), board.Original());
}

// The note of a journaled pass names the undo's command as cmd takes it: a name with a blank
// or a quote in double quotes, never in the single quotes of a POSIX shell.
TEST(WineTest, TheNoteQuotesTheJournalsNameAsCmdTakesIt) {
  START_UNDER_WINE(found);
  for (const std::string name : {"two words.jnl", "it's.jnl"}) {
    Board board({{"Ada", 1, {{kZ, 1}}}, {"Bram", 2, {}}});
    StartOptions wide = *options;
    wide.columns = 200;
    PtySession s({"--journal", name, board.DataPath(), "Z", "5"}, board.path(), wide);
    ASSERT_TRUE(s.WaitForText(" takes the pass back", kWaitMs)) << name << ": " << s.Dump();
    EXPECT_EQ(s.WaitExit(kWaitMs).status, 0) << name;
    EXPECT_NE(s.Dump().find("talquil --undo \"" + name + "\" takes the pass back"),
              std::string::npos)
        << name << ": " << s.Dump();
  }
}

}  // namespace
