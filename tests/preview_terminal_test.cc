// The preview (--dry-run): its lines name the records a pass would rewrite, line up whatever
// the names hold and can be checked by eye, write nothing and take no screen; what comes from
// the command line is shown escaped, a flag that names no letter is told, and neither it nor
// the undo ever pauses.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/strace.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::FlaggedBoard;
using testing_support::HaveStrace;
using testing_support::Journaled;
using testing_support::kRecordBytes;
using testing_support::kZ;
using testing_support::LastRowWith;
using testing_support::LogLines;
using testing_support::ModificationTime;
using testing_support::NumberedUsers;
using testing_support::Numbers;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::StartOptions;
using testing_support::UnderStrace;
using testing_support::WriteBytes;

// The flag as given is shown escaped in the preview's last line, so that no byte of the
// command line reaches standard output as a control; a flag that names no letter flag is told,
// so that a preview from cron does not pass for a list of nobody.
TEST(PreviewTest, TheFlagIsShownEscapedAndOneThatNamesNoLetterIsTold) {
  Board board(NumberedUsers(4, 2));
  const struct Case {
    std::string flag;
    std::string last;  // the last line
    std::string told;
  } cases[] = {
      {"Z", "2 of 4 users have flag Z: 2 would change, 0 have 500 already\n", ""},
      {"\033]2;owned\007",
       "0 of 4 users have flag \\033]2;owned\\a: 0 would change, 0 have 500 already\n",
       "talquil: the flag \"\\033]2;owned\\a\" names no letter flag (A to Z): nobody has it\n"},
      {"5", "0 of 4 users have flag 5: 0 would change, 0 have 500 already\n",
       "talquil: the flag \"5\" names no letter flag (A to Z): nobody has it\n"},
  };
  for (const Case& c : cases) {
    const auto result = RunHeadless({"-n", board.DataPath(), c.flag, "500"}, "/");
    EXPECT_EQ(result.status, 0) << c.last;
    EXPECT_TRUE(result.out.ends_with(c.last)) << result.out;
    EXPECT_EQ(result.out.find('\033'), std::string::npos) << result.out;
    EXPECT_EQ(result.err, c.told);
  }
}

// Nobody watches a preview or an undo, so neither pauses after a record as the pass does for
// the person at its panel: a board of 10,000 users is previewed in a blink.
TEST(PreviewTest, APreviewAndAnUndoNeverPause) {
  if (!HaveStrace()) GTEST_SKIP() << "strace shows the pauses";
  Board board(NumberedUsers(30, 2));
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  const auto pauses = [&](const std::vector<std::string>& args) {
    const auto result =
        UnderStrace(args, "/", {"-o", log, "-e", "trace=nanosleep,clock_nanosleep"});
    EXPECT_LE(result.status, 1) << result.err;
    return LogLines(log).size() - 1;  // the last line is the exit
  };
  EXPECT_GE(pauses({"--journal", journal, board.DataPath(), "Z", "500"}), 30u)
      << "the pass pauses after every record";
  EXPECT_EQ(pauses({"-n", board.DataPath(), "Z", "500"}), 0u);
  EXPECT_EQ(pauses({"-n", "--undo", journal}), 0u);
  EXPECT_EQ(pauses({"--undo", journal}), 0u);
}

// The display columns a line of UTF-8 takes.
std::size_t Columns(const std::string& line) {
  std::size_t columns = 0;
  for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

// Whatever the names hold (blanks and digits, 35 characters, more, bytes that would drive a
// terminal), the preview can be checked by eye: a line that names the file, the flag and the
// points, the columns' names, one line a flagged user with its balances in the same columns,
// and a summing-up line that fits an 80-column terminal.
TEST(PreviewTest, ItsLinesLineUpForAnyName) {
  Board board({{"Ada Quill 1", 120, {{kZ, 1}}},
               {"Bram Ledger", 7, {}},
               {std::string(35, 'W'), -32768, {{kZ, 1}}},
               {std::string(36, 'L') + "ong", 5, {{kZ, 1}}},
               {"Eve \033[2J\x9b", 32767, {{kZ, 1}}},
               {"", 0, {{kZ, 1}}}});
  const auto result = RunHeadless({"-n", board.DataPath(), "Z", "-32768"}, "/");
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream in(result.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u) << result.out;
  EXPECT_EQ(lines[0], "Preview, nothing is written: flag Z, -32768 file points, on " +
                          board.UserFilePath() + "; records counted from 0");
  EXPECT_EQ(lines[1], testing_support::kBalanceColumns);
  const std::vector<std::string> want = {
      testing_support::BalanceRow(0, "Ada Quill 1", 120, -32768),
      testing_support::BalanceRow(2, std::string(35, 'W'), -32768, -32768),
      testing_support::BalanceRow(3, std::string(34, 'L') + "~", 5, -32768),
      // The name's bytes as their glyphs (ESC is an arrow): nine columns, none a control.
      "      4  Eve \xe2\x86\x90[2J\xc2\xa2" + std::string(29, ' ') + "32767 -> -32768",
      testing_support::BalanceRow(5, "", 0, -32768),
  };
  for (std::size_t k = 0; k < want.size(); ++k) {
    const std::string& line = lines[2 + k];
    EXPECT_EQ(Columns(line), 62u) << line;
    EXPECT_EQ(line, want[k]);
    EXPECT_EQ(line.find('\033'), std::string::npos);
  }
  EXPECT_EQ(lines[7], "5 of 6 users have flag Z: 4 would change, 1 has -32768 already");
  EXPECT_LT(Columns(lines[7]), 80u);
}

// The preview's lines name exactly the records that a pass over the same file then rewrites,
// and the preview leaves the file's bytes and its modification time alone.
TEST(PreviewTest, ItsLinesAreTheRecordsThePassThenRewrites) {
  Board board(FlaggedBoard(20));
  const auto mtime = ModificationTime(board.UserFilePath());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto preview = RunHeadless({"--dry-run", board.DataPath(), "Z", "500"}, board.path());
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(preview.err, "");
  EXPECT_EQ(board.UserFile(), board.Original());
  const auto after = ModificationTime(board.UserFilePath());
  EXPECT_TRUE(after.tv_sec == mtime.tv_sec && after.tv_nsec == mtime.tv_nsec);
  std::istringstream lines(preview.out);
  std::string head;
  std::string columns;
  std::string first;
  std::getline(lines, head);
  std::getline(lines, columns);
  std::getline(lines, first);
  EXPECT_EQ(head, "Preview, nothing is written: flag Z, 500 file points, on " +
                      board.UserFilePath() + "; records counted from 0");
  EXPECT_EQ(columns, testing_support::kBalanceColumns);
  EXPECT_EQ(first, testing_support::BalanceRow(0, "user 0", -40, 500));
  EXPECT_NE(preview.out.find("\n" + testing_support::BalanceRow(3, "user 3", 500, 500) + "\n"),
            std::string::npos)
      << preview.out;
  // The name's bytes as their glyphs, none of them a control, in the name's 35 columns.
  EXPECT_NE(preview.out.find("\n      6  Gwen \xe2\x86\x90]2;X\xe2\x80\xa2\xc2\xa2" +
                             std::string(23, ' ') + "       2 ->    500\n"),
            std::string::npos)
      << preview.out;
  EXPECT_EQ(testing_support::LastLine(preview.out),
            "7 of 20 users have flag Z: 6 would change, 1 has 500 already");
  // -n is the same; and so is a preview with the settings from tallyq.cfg.
  board.WriteSettings(board.DataPath(), "Z", "500");
  EXPECT_EQ(RunHeadless({"-n"}, board.path()).out, preview.out);

  const std::string journal = board.File("pass.jnl");
  PtySession pass({"--journal", journal, board.DataPath(), "Z", "500"}, board.path());
  EXPECT_EQ(pass.WaitExit().status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  EXPECT_EQ(Journaled(journal), Numbers(preview.out, "", "  "));
  EXPECT_EQ(Journaled(journal).size(), 7u);
}

// A preview on a terminal takes no screen: its lines are plain text, with no escape sequence.
// It only reads, so a user file marked read-only is previewed as any other.
TEST(PreviewTest, OnATerminalItWritesPlainLinesOnly) {
  Board board(FlaggedBoard(8));
  ASSERT_EQ(chmod(board.UserFilePath().c_str(), 0444), 0);
  StartOptions options;
  options.output_on_terminal = true;
  PtySession s({"--dry-run", board.DataPath(), "Z", "500"}, board.path(), options);
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.raw().find('\033'), std::string::npos) << s.raw();
  EXPECT_EQ(LastRowWith(s, "      0  "), testing_support::BalanceRow(0, "user 0", -40, 500));
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A preview fails as a pass does, with the lines of the records it read before the failure.
TEST(PreviewTest, FailuresEndAsAPassDoes) {
  Board board(FlaggedBoard(5));
  auto bytes = board.Original();
  bytes.resize(bytes.size() - 100);
  WriteBytes(board.UserFilePath(), bytes);
  const auto result = RunHeadless({"-n", board.DataPath(), "Z", "5"}, board.path());
  EXPECT_EQ(result.status, 100);
  EXPECT_NE(
      result.out.find(testing_support::kBalanceColumns + "\n" +
                      testing_support::BalanceRow(0, "user 0", -40, 5) + "\n" +
                      testing_support::BalanceRow(3, "user 3", 500, 5) + "\nRuntime error 100"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(result.err,
            "talquil: " + board.UserFilePath() + ": the file ends in a partial record\n");
  const auto missing = RunHeadless({"-n", board.DataPath() + "x/", "Z", "5"}, board.path());
  EXPECT_EQ(missing.status, 3);
  // Its lines that cannot be written are a failure too, told as one.
  WriteBytes(board.UserFilePath(), board.Original());
  StartOptions full;
  full.launcher = "/bin/sh";
  full.launcher_args = {"-c", "exec \"$0\" \"$@\" >/dev/full"};
  const auto to_full =
      RunHeadless({"-n", board.DataPath(), "Z", "5"}, board.path(), {}, -1, 60000, full);
  EXPECT_EQ(to_full.status, 101);
  EXPECT_EQ(to_full.err, "talquil: standard output: No space left on device\n");
}

}  // namespace
