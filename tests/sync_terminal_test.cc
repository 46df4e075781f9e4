// A pass or an undo told as done is on the disk: the user file is synced once, after its last
// rewrite and before the journal's last line, the undo's summing-up line and the exit status,
// and a sync that fails is the pass's failure, told with the user file's name.

#include <gtest/gtest.h>

#include <sstream>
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
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::RunResult;

std::vector<FixtureUser> Users() {
  return testing_support::NumberedUsers(12, 2);
}

// Runs talquil headless in the board's folder under strace with `strace_args`, the calls'
// descriptors shown with the files they are on (-y) and their strings whole.
RunResult UnderStrace(const std::vector<std::string>& args, const Board& board,
                      std::vector<std::string> strace_args) {
  strace_args.insert(strace_args.begin(), {"-y", "-s", "4096"});
  return testing_support::UnderStrace(args, board.path(), strace_args);
}

// The traced calls of `log` on the user file and the journal `journal`, and the program's writes to
// standard output, in order, each as a short word: "rewrite", "sync", "journal ended",
// "journal line", "summing-up".
std::vector<std::string> Calls(const std::string& log, const std::string& journal) {
  std::vector<std::string> calls;
  const auto bytes = ReadBytes(log);
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(lines, line);) {
    const bool on_users = line.find("user.lst>") != std::string::npos;
    const bool on_journal = testing_support::OnJournal(line, journal);
    if (line.starts_with("pwrite64(") && on_users) {
      calls.push_back("rewrite");
    } else if ((line.starts_with("fsync(") || line.starts_with("fdatasync(")) && on_users) {
      calls.push_back("sync");
    } else if (line.starts_with("write(") && on_journal) {
      calls.push_back(line.find("\"ended ") != std::string::npos ? "journal ended"
                                                                 : "journal line");
    } else if (line.starts_with("write(1") && line.find("put back") != std::string::npos) {
      calls.push_back("summing-up");
    }
  }
  return calls;
}

// The pass syncs the user file once, after its last rewrite and before its journal says
// "ended"; the undo syncs it once, after its last rewrite and before its summing-up line.
TEST(SyncTest, APassAndItsUndoSyncTheUserFileOnceBeforeTheyAreToldDone) {
  if (!HaveStrace()) GTEST_SKIP() << "strace shows the calls";
  Board board(Users());
  const std::string journal = board.File("pass.jnl");
  const std::string log = board.File("calls");
  const auto pass = UnderStrace({"--journal", journal, board.DataPath(), "Z", "500"}, board,
                                {"-o", log, "-e", "trace=pwrite64,fsync,fdatasync,write"});
  ASSERT_EQ(pass.status, 0) << pass.err;
  std::vector<std::string> calls = Calls(log, journal);
  // Six flagged users: a journal line, then the rewrite, each.
  std::vector<std::string> want;
  for (int i = 0; i < 6; ++i) {
    want.push_back("journal line");
    want.push_back("rewrite");
  }
  want.push_back("sync");
  want.push_back("journal ended");
  // The journal's header comes first, as one line of its own.
  want.insert(want.begin(), "journal line");
  EXPECT_EQ(calls, want);

  const auto undo = UnderStrace({"--undo", journal}, board,
                                {"-o", log, "-e", "trace=pwrite64,fsync,fdatasync,write"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  std::vector<std::string> undone(6, "rewrite");
  undone.push_back("sync");
  undone.push_back("summing-up");
  EXPECT_EQ(Calls(log, journal), undone);
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A sync of the user file that fails (a dying disk) is the pass's failure: its journal does
// not say "ended 0", the status is the failure's and the told line names the user file; the
// undo's summing-up line stands above the report.
TEST(SyncTest, AFailingSyncIsAFailureOfThePassToldWithTheUserFile) {
  if (!HaveStrace()) GTEST_SKIP() << "strace seeds the failing sync";
  for (const bool undo : {false, true}) {
    Board board(Users());
    const std::string journal = board.File("pass.jnl");
    const std::vector<std::string> fail_the_sync = {"-o", "/dev/null",
                                                    "-P", board.UserFilePath(),
                                                    "-e", "trace=fsync,fdatasync",
                                                    "-e", "inject=fsync,fdatasync:error=EIO"};
    std::vector<std::string> args = {"--journal", journal, board.DataPath(), "Z", "500"};
    if (undo) {
      ASSERT_EQ(RunHeadless(args, board.path()).status, 0);
      args = {"--undo", journal};
    }
    const auto result = UnderStrace(args, board, fail_the_sync);
    const char* what = undo ? "the undo" : "the pass";
    EXPECT_EQ(result.status, 162) << what << ": " << result.err;
    EXPECT_TRUE(testing_support::IsReport(result.out.substr(result.out.find("Runtime")), 162))
        << what << ": " << result.out;
    EXPECT_EQ(result.err, "talquil: " + board.UserFilePath() + ": Input/output error\n") << what;
    if (undo) {
      // What was written back is said, and the report under it says that it failed.
      EXPECT_NE(result.out.find("\n6 of 6 balances put back, 0 already back\nRuntime error 162"),
                std::string::npos)
          << result.out;
    } else {
      const auto bytes = ReadBytes(journal);
      EXPECT_TRUE(std::string(bytes.begin(), bytes.end()).ends_with("\nended 162\n"));
    }
  }
}

// A sync that a signal broke off (EINTR, as a network file system may give) has put nothing on
// the disk yet and is tried again, the journal's folder's too: every sync of the pass and of
// its undo broken off once, both go through and the user file comes back byte for byte.
TEST(SyncTest, ASyncBrokenOffBySignalIsTriedAgain) {
  if (!HaveStrace()) GTEST_SKIP() << "strace breaks the syncs off";
  Board board(Users());
  const std::string journal = board.File("pass.jnl");
  // The first call of each two fails: each sync once, its retry not.
  const std::vector<std::string> break_each_sync_once = {
      "-o", "/dev/null",
      "-e", "trace=fsync,fdatasync",
      "-e", "inject=fsync,fdatasync:error=EINTR:when=1+2"};
  const auto pass = UnderStrace({"--journal", journal, board.DataPath(), "Z", "500"}, board,
                                break_each_sync_once);
  EXPECT_EQ(pass.status, 0) << pass.err;
  EXPECT_EQ(pass.err, "");
  const auto bytes = ReadBytes(journal);
  EXPECT_TRUE(std::string(bytes.begin(), bytes.end()).ends_with("\nended 0\n"));
  const auto undo = UnderStrace({"--undo", journal}, board, break_each_sync_once);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find("\n6 of 6 balances put back, 0 already back\n"), std::string::npos)
      << undo.out;
  EXPECT_EQ(board.UserFile(), board.Original());
}

}  // namespace
