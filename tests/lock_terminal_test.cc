// The pass beside a live board whose nodes lock a record while they update it: the pass waits
// for a locked record it must rewrite, re-reads what the node wrote and changes only the
// balance; it gives up after 10 s with the report for 33; a break ends the wait at once; a
// record it need not rewrite is never waited for. Two passes at once are serialised.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/lock_holder.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::IsReport;
using testing_support::kRecordBytes;
using testing_support::kZ;
using testing_support::LockHolder;
using testing_support::LockHolderPath;
using testing_support::PtySession;
using testing_support::Trimmed;

constexpr int kLocked = 5;  // the record the node holds

// 20 users; those `flagged` says have flag Z.
std::vector<FixtureUser> Users(bool (*flagged)(int)) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 20; ++i) {
    FixtureUser user{"user " + std::to_string(i), static_cast<std::int16_t>(i), {}};
    if (flagged(i)) user.flags = {{kZ, 1}};
    users.push_back(user);
  }
  return users;
}
bool Every(int) {
  return true;
}
bool AllButTheLocked(int i) {
  return i != kLocked;
}

// What the node writes into the record it holds: 0xEE over bytes 1000 to 1009.
void PutNodesChange(std::vector<std::uint8_t>& bytes, std::size_t record) {
  for (std::size_t b = 1000; b < 1010; ++b) bytes[record + b] = 0xEE;
}

std::vector<std::string> Holder(const Board& board, int hold_ms, int balance = -1) {
  std::vector<std::string> command = {LockHolderPath(), board.UserFilePath(),
                                      std::to_string(kLocked), std::to_string(hold_ms)};
  if (balance >= 0) command.push_back(std::to_string(balance));
  return command;
}

// The node holds record 5 for a while and changes it meanwhile, balance included. The pass
// stands at record 5 until the node lets go, then re-reads it: the node's bytes stay and the
// balance is the pass's. A node may hold its record for seconds, well within the 10 s wait.
TEST(RecordLockTest, ALockedRecordIsWaitedForAndKeepsWhatTheNodeWrote) {
  for (const int hold_ms : {500, 3000}) {
    Board board(Users(Every));
    LockHolder node(Holder(board, hold_ms, 1234));
    ASSERT_TRUE(node.locked());
    PtySession s({board.DataPath(), "Z", "77"}, board.path(), 80, 25);
    ASSERT_TRUE(s.WaitForText("user 5")) << s.Dump();
    s.ReadFor(200);
    EXPECT_EQ(Trimmed(s.Text(28, 10, 30)), "user 5") << "the pass stands at the locked record";
    EXPECT_TRUE(node.Running()) << hold_ms;
    const auto result = s.WaitExit(20000);
    EXPECT_EQ(result.status, 0) << hold_ms;
    EXPECT_EQ(result.out, "") << hold_ms;
    EXPECT_EQ(node.Wait(), 0) << hold_ms;
    auto want = board.AfterPass(kZ, 77);
    PutNodesChange(want, kLocked * kRecordBytes);
    EXPECT_EQ(board.UserFile(), want) << hold_ms;
  }
}

// Without a terminal (cron, TERM=dumb) the wait is the same: had the pass not waited, the
// node's own balance, written last, would stand.
TEST(RecordLockTest, HeadlessALockedRecordIsWaitedForToo) {
  Board board(Users(Every));
  LockHolder node(Holder(board, 500, 1234));
  ASSERT_TRUE(node.locked());
  const auto result = testing_support::RunHeadless({board.DataPath(), "Z", "77"}, board.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(node.Wait(), 0);
  auto want = board.AfterPass(kZ, 77);
  PutNodesChange(want, kLocked * kRecordBytes);
  EXPECT_EQ(board.UserFile(), want);
}

// A node that never lets go: after 10 s the report for 33, the lock violation. The records
// before it are rewritten; it and those after it are untouched.
TEST(RecordLockTest, ALockThatDoesNotGoAwayEndsWithTheReportFor33) {
  Board board(Users(Every));
  LockHolder node(Holder(board, 60000));
  ASSERT_TRUE(node.locked());
  const auto start = std::chrono::steady_clock::now();
  PtySession s({board.DataPath(), "Z", "77"}, board.path(), 80, 25);
  const auto result = s.WaitExit(20000);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(9500)) << "the pass gave up before 10 s";
  EXPECT_LT(waited, std::chrono::seconds(12));
  EXPECT_EQ(result.status, 33);
  EXPECT_TRUE(IsReport(result.out, 33)) << result.out;
  // The told line, under the screen once the terminal is given back, names the record (the
  // rows joined, for it wraps).
  std::string shown = s.Dump();
  std::erase(shown, '\n');
  EXPECT_NE(shown.find("talquil: " + board.UserFilePath() + ": record " + std::to_string(kLocked) +
                       " (counted from 0) was held locked by another program for more than "
                       "10 s"),
            std::string::npos)
      << s.Dump();
  auto want = board.Original();
  for (int i = 0; i < kLocked; ++i) testing_support::PutPoints(want, i * kRecordBytes, 77);
  EXPECT_EQ(board.UserFile(), want);
}

TEST(RecordLockTest, ABreakEndsTheWaitAtOnce) {
  Board board(Users(Every));
  LockHolder node(Holder(board, 60000));
  ASSERT_TRUE(node.locked());
  PtySession s({board.DataPath(), "Z", "77"}, board.path(), 80, 25);
  ASSERT_TRUE(s.WaitForText("user 5")) << s.Dump();
  s.ReadFor(200);
  s.Send("\x03");
  EXPECT_EQ(s.WaitExit(1000).status, 255);
  EXPECT_NE(s.Dump().find("^C"), std::string::npos) << s.Dump();
}

// A record the pass does not rewrite is not locked by it, so a node's lock on it holds
// nothing up: the pass ends while the node still holds its record.
TEST(RecordLockTest, ALockedRecordThatIsNotFlaggedIsNeverWaitedFor) {
  Board board(Users(AllButTheLocked));
  LockHolder node(Holder(board, 5000));
  ASSERT_TRUE(node.locked());
  PtySession s({board.DataPath(), "Z", "77"}, board.path(), 80, 25);
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_TRUE(node.Running()) << "the pass ended while the node held its record";
  EXPECT_EQ(Trimmed(s.Text(28, 10, 30)), "user 19");
}

// A record the pass has rewritten is let go at once: a node can lock that user while the pass
// still works on the records after it.
TEST(RecordLockTest, ARewrittenRecordIsLetGoAtOnce) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 300; ++i) {
    users.push_back({"user " + std::to_string(i), static_cast<std::int16_t>(i), {{kZ, 1}}});
  }
  Board board(users);
  PtySession s({board.DataPath(), "Z", "77"}, board.path(), 80, 25);
  ASSERT_TRUE(s.WaitForText("user 50", 20000)) << s.Dump();
  std::vector<std::string> command = {LockHolderPath(), board.UserFilePath(), "2", "0"};
  LockHolder node(command);
  EXPECT_TRUE(node.locked()) << "record 2 is still locked by the pass";
  EXPECT_EQ(node.Wait(), 0);
  s.ReadFor(50);
  EXPECT_NE(Trimmed(s.Text(28, 10, 30)), "user 299") << "the pass was still at work meanwhile";
  EXPECT_EQ(s.WaitExit(20000).status, 0);
  auto want = board.AfterPass(kZ, 77);
  PutNodesChange(want, 2 * kRecordBytes);
  EXPECT_EQ(board.UserFile(), want);
}

// Two passes at once on the same file: each flagged record ends with the balance of one of
// them, and no other byte changes.
TEST(RecordLockTest, TwoPassesAtOnceLeaveEachRecordWithOneOfTheirBalances) {
  Board board(Users(Every));
  testing_support::RunResult first, second;
  std::thread other([&] {
    first = testing_support::RunHeadless({board.DataPath(), "Z", "111"}, board.path());
  });
  second = testing_support::RunHeadless({board.DataPath(), "Z", "222"}, board.path());
  other.join();
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.status, 0);
  const auto got = board.UserFile();
  const auto with_111 = board.AfterPass(kZ, 111);
  const auto with_222 = board.AfterPass(kZ, 222);
  ASSERT_EQ(got.size(), with_111.size());
  for (std::size_t b = 0; b < got.size(); ++b) {
    ASSERT_TRUE(got[b] == with_111[b] || got[b] == with_222[b]) << "byte " << b;
    const std::size_t record = b - b % kRecordBytes;
    const std::int16_t balance =
        static_cast<std::int16_t>(got[record + 291] | got[record + 292] << 8);
    ASSERT_TRUE(balance == 111 || balance == 222) << "record " << b / kRecordBytes;
  }
}

}  // namespace
