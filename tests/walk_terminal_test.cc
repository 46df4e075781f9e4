// The walk over the records that the pass, the preview and the undo share, at its edges: a
// break stops it right after the operation it came in, a pass reads each record only when it
// comes to it, the close of the user file is checked, and the hint about a missing final
// separator never points at a folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/strace.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::HaveStrace;
using testing_support::kRecordBytes;
using testing_support::kZ;
using testing_support::LogLines;
using testing_support::RunHeadless;
using testing_support::UnderStrace;

std::vector<FixtureUser> Users(int count) {
  return testing_support::NumberedUsers(count, 1);
}

// The records of `board` that hold `points`, by number.
std::vector<int> Holding(const Board& board, std::int16_t points) {
  const auto bytes = board.UserFile();
  std::vector<int> records;
  for (std::size_t r = 0; (r + 1) * kRecordBytes <= bytes.size(); ++r) {
    const auto low = bytes[r * kRecordBytes + testing_support::kPointsAt];
    const auto high = bytes[r * kRecordBytes + testing_support::kPointsAt + 1];
    if (static_cast<std::int16_t>(low | (high << 8)) == points)
      records.push_back(static_cast<int>(r));
  }
  return records;
}

// A break that comes with the third rewrite (strace sends the signal as that call is made)
// stops a walk right after it: the pass with its journal and its undo rewrite three records
// each, and end with 255. A walk that went on to the end would rewrite all forty.
TEST(WalkTest, ABreakStopsTheWalkRightAfterTheOperationItCameIn) {
  if (!HaveStrace()) GTEST_SKIP() << "strace brings the break";
  Board board(Users(40));
  const std::string journal = board.File("j.jnl");
  const std::vector<std::string> break_at_the_third = {
      "-o", "/dev/null",      "-P", board.UserFilePath(),
      "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=TERM:when=3"};
  const auto pass =
      UnderStrace({"--journal", journal, board.DataPath(), "Z", "500"}, "/", break_at_the_third);
  EXPECT_EQ(pass.status, 255) << pass.err;
  EXPECT_EQ(Holding(board, 500), (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(RunHeadless({"--undo", journal}, "/").status, 0);
  EXPECT_EQ(board.UserFile(), board.Original());

  ASSERT_EQ(
      RunHeadless({"--journal", board.File("k.jnl"), board.DataPath(), "Z", "500"}, "/").status, 0);
  const auto undo = UnderStrace({"--undo", board.File("k.jnl")}, "/", break_at_the_third);
  EXPECT_EQ(undo.status, 255) << undo.err;
  EXPECT_EQ(Holding(board, 500).size(), 37u) << "three put back, the rest as the pass left them";
}

// A pass reads each record only when it comes to it, one read of one record, so that the
// panel and the flag test see the record as it is then; a preview and an undo, which nobody
// watches, read a block at a time.
TEST(WalkTest, APassReadsEachRecordWhenItComesToIt) {
  if (!HaveStrace()) GTEST_SKIP() << "strace shows the reads";
  Board board(Users(60));
  const std::string log = board.File("calls");
  const auto reads = [&](const std::vector<std::string>& args) {
    const auto result =
        UnderStrace(args, "/", {"-o", log, "-P", board.UserFilePath(), "-e", "trace=read"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> sizes;
    for (const std::string& line : LogLines(log)) {
      if (!line.starts_with("read(")) continue;
      // read(3, "...", 2389) = 2389: the size asked for stands before the result.
      const std::size_t result_at = line.rfind(')', line.rfind('='));
      const std::size_t size_at = line.rfind(", ", result_at) + 2;
      sizes.push_back(line.substr(size_at, result_at - size_at));
    }
    return sizes;
  };
  const std::vector<std::string> pass = reads({board.DataPath(), "Z", "500"});
  EXPECT_EQ(pass, std::vector<std::string>(61, std::to_string(kRecordBytes)))
      << "60 records and the read that finds the end";
  const std::vector<std::string> preview = reads({"-n", board.DataPath(), "Z", "500"});
  EXPECT_LT(preview.size(), 5u) << "a preview reads a block at a time";
}

// A close of the user file that fails (an error a network file system gives only then) is a
// failure of the pass, told with the user file's name, not a pass done.
TEST(WalkTest, AFailedCloseOfTheUserFileIsAFailure) {
  if (!HaveStrace()) GTEST_SKIP() << "strace fails the close";
  Board board(Users(4));
  const auto result = UnderStrace({board.DataPath(), "Z", "500"}, "/",
                                  {"-o", "/dev/null", "-P", board.UserFilePath(), "-e",
                                   "trace=close", "-e", "inject=close:error=EIO"});
  EXPECT_EQ(result.status, 162);
  EXPECT_TRUE(testing_support::IsReport(result.out, 162)) << result.out;
  EXPECT_EQ(result.err, "talquil: " + board.UserFilePath() + ": Input/output error\n");
}

// A data path without its final separator is told so where the path with it names a user
// file; where it names a folder of that name, the hint would point at the folder, and none is
// given.
TEST(WalkTest, TheSeparatorHintNeverPointsAtAFolder) {
  Board board(Users(2));
  ASSERT_EQ(mkdir(board.File("other").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(board.File("other/user.lst").c_str(), 0755), 0);
  const struct Case {
    std::string data_path;
    std::string told;
  } cases[] = {
      {board.path(), "talquil: " + board.path() +
                         "user.lst: No such file or directory (is the data path " + board.path() +
                         "/ ?)\n"},
      {board.File("other"),
       "talquil: " + board.File("other") + "user.lst: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const auto result = RunHeadless({c.data_path, "Z", "500"}, "/");
    EXPECT_EQ(result.status, 2) << c.data_path;
    EXPECT_EQ(result.err, c.told);
  }
}

}  // namespace
