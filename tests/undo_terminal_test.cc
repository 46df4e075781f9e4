// A pass a sysop can preview and take back: --dry-run shows what a pass would change and
// writes nothing; --journal keeps a line for each record before it is rewritten, however the
// pass ends; --undo puts those balances back where the board has not changed them since.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/lock_holder.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/strace.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::FlaggedBoard;
using testing_support::Journaled;
using testing_support::kRecordBytes;
using testing_support::kZ;
using testing_support::LastRowWith;
using testing_support::ModificationTime;
using testing_support::Numbers;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::StartOptions;
using testing_support::Text;
using testing_support::WriteBytes;

// After a pass with a journal, the undo gives back the user file byte for byte.
TEST(UndoTest, APassAndItsUndoLeaveTheFileAsItWas) {
  Board board(FlaggedBoard(30));
  const std::string journal = board.File("pass.jnl");
  PtySession pass({"--journal", journal, board.DataPath(), "Z", "-7"}, board.path());
  EXPECT_EQ(pass.WaitExit().status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, -7));
  const std::string text = Text(ReadBytes(journal));
  EXPECT_TRUE(text.starts_with("talquil journal 1\nuser file " + board.UserFilePath() +
                               "\nflag Z\npoints -7\nstarted 20"))
      << text;
  EXPECT_TRUE(text.ends_with("\nended 0\n")) << text;
  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(undo.out.starts_with("Undo of the pass of 20")) << undo.out;
  EXPECT_NE(undo.out.find(", flag Z, -7 file points, on " + board.UserFilePath() +
                          "; records counted from 0\n" + testing_support::kBalanceColumns + "\n" +
                          testing_support::BalanceRow(0, "user 0", -7, -40) + "\n"),
            std::string::npos)
      << undo.out;
  EXPECT_EQ(testing_support::LastLine(undo.out), "10 of 10 balances put back, 0 already back");
  EXPECT_EQ(undo.err, "");
  EXPECT_EQ(board.UserFile(), board.Original());
  // Undone twice: every balance holds its old value already, and is counted apart.
  const auto again = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(testing_support::LastLine(again.out), "0 of 10 balances put back, 10 already back");
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A pass without a terminal that grants 500 to flag Z and keeps the journal pass.jnl in the
// board's folder; the journal's path.
std::string HeadlessPassWithAJournal(const Board& board) {
  const std::string journal = board.File("pass.jnl");
  EXPECT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, board.path()).status,
            0);
  return journal;
}

// What the board changed since the pass is kept as the board left it and told, the rest put
// back, and the status says so: two journaled balances and a journaled name changed, or the
// file cut so that it no longer holds three journaled records.
TEST(UndoTest, RecordsTheBoardChangedSinceAreKeptAndTold) {
  using Bytes = std::vector<std::uint8_t>;
  const struct Case {
    const char* what;
    void (*change)(Bytes& bytes);  // what the board did to the file after the pass
    std::string told;
    void (*after)(Bytes& original);  // the original made into the file the undo leaves
  } cases[] = {
      {"balances and a name changed",
       [](Bytes& bytes) {
         testing_support::PutPoints(bytes, 9 * kRecordBytes, 600);
         testing_support::PutPoints(bytes, 12 * kRecordBytes, -1);
         bytes[15 * kRecordBytes + 1] = 'U';  // "user 15" is now "User 15"
       },
       "talquil: record 9 (user 9): its balance is 600, not the 500 the pass left: kept\n"
       "talquil: record 12 (user 12): its balance is -1, not the 500 the pass left: kept\n"
       "talquil: record 15 (user 15): its name is now User 15, not the one the pass saw: "
       "kept\n",
       [](Bytes& want) {
         testing_support::PutPoints(want, 9 * kRecordBytes, 600);
         testing_support::PutPoints(want, 12 * kRecordBytes, -1);
         testing_support::PutPoints(want, 15 * kRecordBytes, 500);
         want[15 * kRecordBytes + 1] = 'U';
       }},
      {"the file cut", [](Bytes& bytes) { bytes.resize(20 * kRecordBytes); },
       "talquil: record 21 (user 21): the user file no longer holds it: kept\n"
       "talquil: record 24 (user 24): the user file no longer holds it: kept\n"
       "talquil: record 27 (user 27): the user file no longer holds it: kept\n",
       [](Bytes& want) { want.resize(20 * kRecordBytes); }},
  };
  for (const Case& c : cases) {
    Board board(FlaggedBoard(30));
    const std::string journal = HeadlessPassWithAJournal(board);
    auto bytes = board.UserFile();
    c.change(bytes);
    WriteBytes(board.UserFilePath(), bytes);
    const auto undo = RunHeadless({"--undo", journal}, board.path());
    EXPECT_EQ(undo.status, 1) << c.what;
    EXPECT_EQ(testing_support::LastLine(undo.out),
              "6 of 10 balances put back, 0 already back, 1 not changed by the pass; 3 kept, "
              "changed since")
        << c.what;
    EXPECT_EQ(undo.err, c.told) << c.what;
    auto want = board.Original();
    c.after(want);
    EXPECT_EQ(board.UserFile(), want) << c.what;
  }
}

// A pass with a journal ended at random moments by kill -9, and one broken while it waits for
// a record a node holds: every record whose balance changed is in the journal, and the undo
// gives back the file as it was before the pass.
TEST(UndoTest, APassEndedAtAnyMomentIsTakenBack) {
  std::mt19937 random(20261225);
  for (int trial = 0; trial < 8; ++trial) {
    Board board(FlaggedBoard(150));
    const std::string journal = board.File("pass.jnl");
    PtySession pass({"--journal", journal, board.DataPath(), "Z", "500"}, board.path());
    const int after_ms = static_cast<int>(random() % 1600);
    pass.ReadFor(after_ms);
    pass.Signal(SIGKILL);
    pass.WaitExit();
    if (access(journal.c_str(), F_OK) != 0) {
      // Killed before the journal was made: no record was touched either.
      EXPECT_EQ(board.UserFile(), board.Original()) << "kill after " << after_ms << " ms";
      continue;
    }
    const std::vector<int> journaled = Journaled(journal);
    const auto bytes = board.UserFile();
    const auto before = board.Original();
    for (std::size_t r = 0; r * kRecordBytes < bytes.size(); ++r) {
      const bool changed = !std::equal(bytes.begin() + static_cast<long>(r * kRecordBytes),
                                       bytes.begin() + static_cast<long>((r + 1) * kRecordBytes),
                                       before.begin() + static_cast<long>(r * kRecordBytes));
      if (changed) {
        EXPECT_NE(std::find(journaled.begin(), journaled.end(), static_cast<int>(r)),
                  journaled.end())
            << "record " << r << " changed but is not in the journal, kill after " << after_ms;
      }
    }
    const auto undo = RunHeadless({"--undo", journal}, board.path());
    EXPECT_EQ(undo.status, 0) << after_ms << " ms: " << undo.err;
    EXPECT_EQ(board.UserFile(), before) << "kill after " << after_ms << " ms";
  }
  {
    Board board(FlaggedBoard(30));
    std::optional<testing_support::LockHolder> node;
    node.emplace(std::vector<std::string>{testing_support::LockHolderPath(), board.UserFilePath(),
                                          "9", "60000"});
    ASSERT_TRUE(node->locked());
    const std::string journal = board.File("pass.jnl");
    PtySession pass({"--journal", journal, board.DataPath(), "Z", "500"}, board.path());
    ASSERT_TRUE(pass.WaitForText("user 9")) << pass.Dump();
    pass.ReadFor(300);
    pass.Send("\x03");
    EXPECT_EQ(pass.WaitExit().status, 255);
    const std::string text = Text(ReadBytes(journal));
    EXPECT_TRUE(text.ends_with("\nended 255\n")) << text;
    EXPECT_EQ(Journaled(journal), (std::vector<int>{0, 3, 6}));
    node.reset();
    EXPECT_EQ(RunHeadless({"--undo", journal}, board.path()).status, 0);
    EXPECT_EQ(board.UserFile(), board.Original());
  }
}

// A crash on a file system that grows a file before its data reaches the disk (ext4 with
// data=writeback) leaves the last line the pass appended as zero bytes: the journal of a pass
// that crashed as it wrote a record's line, or its end after a cut line, is undone, and the
// file is as before the pass.
TEST(UndoTest, AJournalWhoseLastLineIsZeroBytesIsUndone) {
  Board board(FlaggedBoard(30));
  const std::string journal = board.File("pass.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  const std::string whole = Text(ReadBytes(journal));
  ASSERT_TRUE(whole.ends_with("\nended 0\n"));
  const std::string lines = whole.substr(0, whole.size() - std::string("ended 0\n").size());
  // The last record's line, whose record the pass never came to rewrite.
  const std::size_t last = lines.rfind("\nrecord ") + 1;
  const int record = std::stoi(lines.substr(last + 7));
  const std::string line = lines.substr(last);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"the record's line all zeros", lines.substr(0, last) + std::string(line.size(), '\0')},
      {"the record's line torn, its line end written",
       lines.substr(0, last) + std::string(line.size() - 4, '\0') + line.substr(line.size() - 4)},
      {"the end after a cut line all zeros",
       lines.substr(0, last) + line.substr(0, 9) + "\n" + std::string(10, '\0')},
  };
  for (const auto& c : cases) {
    auto crashed = board.AfterPass(kZ, 500);
    const auto before = board.Original();
    std::copy_n(before.begin() + static_cast<long>(record * kRecordBytes), kRecordBytes,
                crashed.begin() + static_cast<long>(record * kRecordBytes));
    WriteBytes(board.UserFilePath(), crashed);
    WriteBytes(journal, c.text);
    const auto undo = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(undo.status, 0) << c.what << ": " << undo.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
  }
}

// A crash that wrote one sector of a record's rewrite and not the next leaves a balance whose
// bytes stand in two sectors (record 364's, at bytes 869887 and 869888) with one byte of the
// pass's balance and one of the old: the undo, and its preview, take it back and count it
// apart. Such a balance where no sector edge parts its bytes (record 0's) is none a crash
// could leave: the board wrote it, and it is kept. A whole rewrite whose old balance shares a
// byte with the pass's (record 876's, 256 and 500 share their high byte) is no half-written
// one.
TEST(UndoTest, ABalanceACrashWroteHalfOfIsTakenBack) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 880; ++i) {
    users.push_back({"user " + std::to_string(i), 7, {}});
    if (i % 4 == 0) users.back().flags = {{kZ, 1}};
  }
  users[876].points = 256;
  Board board(users);
  const std::string journal = board.File("pass.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  for (const std::size_t straddling : {364, 876}) {
    ASSERT_EQ((straddling * kRecordBytes + testing_support::kPointsAt) % 512, 511u);
  }
  // 7 is 0x0007 and 500 is 0x01f4: each mixed balance holds the low byte of one, the high
  // byte of the other.
  const struct {
    const char* what;
    int record;
    std::int16_t balance;
  } cases[] = {
      {"the first sector written", 364, 0x00f4},
      {"the second sector written", 364, 0x0107},
      {"no sector edge between its bytes", 0, 0x0107},
  };
  for (const auto& c : cases) {
    auto crashed = board.AfterPass(kZ, 500);
    testing_support::PutPoints(crashed, c.record * kRecordBytes, c.balance);
    WriteBytes(board.UserFilePath(), crashed);
    const auto preview = RunHeadless({"--dry-run", "--undo", journal}, "/");
    EXPECT_EQ(board.UserFile(), crashed) << c.what << ": the preview writes nothing";
    const auto undo = RunHeadless({"--undo", journal}, "/");
    if (c.record == 0) {
      EXPECT_EQ(undo.status, 1) << c.what;
      EXPECT_EQ(
          undo.err,
          "talquil: record 0 (user 0): its balance is 263, not the 500 the pass left: kept\n");
      EXPECT_EQ(testing_support::LastLine(undo.out),
                "219 of 220 balances put back, 0 already back; 1 kept, changed since");
      auto kept = board.Original();
      testing_support::PutPoints(kept, 0, c.balance);
      EXPECT_EQ(board.UserFile(), kept) << c.what;
      continue;
    }
    EXPECT_EQ(preview.status, 0) << c.what << ": " << preview.err;
    EXPECT_EQ(testing_support::LastLine(preview.out),
              "220 of 220 balances would be put back (1 half-written by a crash), 0 already back")
        << c.what;
    EXPECT_EQ(undo.status, 0) << c.what << ": " << undo.err;
    EXPECT_EQ(testing_support::LastLine(undo.out),
              "220 of 220 balances put back (1 half-written by a crash), 0 already back")
        << c.what;
    EXPECT_NE(undo.out.find(testing_support::BalanceRow(364, "user 364", c.balance, 7)),
              std::string::npos)
        << c.what << ": " << undo.out;
    EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
  }
}

// A journal that cannot be written stops the pass before the record whose line failed, and
// the told line names the journal.
TEST(UndoTest, AJournalThatCannotBeWrittenStopsThePass) {
  if (access("/usr/bin/strace", X_OK) == 0 && testing_support::kOnlyTheJournalIsWritten) {
    // A write of the journal refused at its third line, the second record's (a full disk):
    // the pass's third write, as the journal is all it writes until it ends.
    Board board(FlaggedBoard(30));
    const std::string journal = board.File("pass.jnl");
    StartOptions options;
    options.launcher = "/usr/bin/strace";
    options.launcher_args = {"-o",          "/dev/null", "-e",
                             "trace=write", "-e",        "inject=write:error=ENOSPC:when=3"};
    const auto result = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"},
                                    board.path(), {}, -1, 60000, options);
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(testing_support::IsReport(result.out, 101)) << result.out;
    EXPECT_EQ(result.err, "talquil: " + journal + ": No space left on device\n");
    auto want = board.Original();
    testing_support::PutPoints(want, 0, 500);
    EXPECT_EQ(board.UserFile(), want) << "record 0 rewritten, record 3 not";
  }
  {
    // ulimit -f in the header's second line: no record is touched.
    Board board(FlaggedBoard(30));
    const std::string journal = board.File("pass.jnl");
    const auto result =
        RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, board.path(), {}, 30);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(board.UserFile(), board.Original());
  }
  if (geteuid() == 0) {
    // A folder the operator may not write, with the program run as another user.
    Board board(FlaggedBoard(30));
    ASSERT_EQ(chmod(board.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(board.UserFilePath().c_str(), 0666), 0);
    ASSERT_EQ(mkdir(board.File("locked").c_str(), 0555), 0);
    StartOptions options;
    options.as_nobody = true;
    const std::string journal = board.File("locked/pass.jnl");
    const auto result = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"},
                                    board.path(), {}, -1, 60000, options);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.err, "talquil: " + journal + ": Permission denied\n");
    EXPECT_EQ(board.UserFile(), board.Original());
  }
}

// Refused before any record is touched: a journal file that exists already (it is never
// overwritten), and a damaged journal given to the undo; a journal whose user file is gone
// ends with 2 and its told line.
TEST(UndoTest, WhatIsRefusedBeforeAnyRecordIsTouched) {
  Board board(FlaggedBoard(30));
  const std::string journal = board.File("pass.jnl");
  WriteBytes(journal, std::string("a sysop's notes\n"));
  const auto exists =
      RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, board.path());
  EXPECT_EQ(exists.status, 80);
  EXPECT_EQ(exists.err, "talquil: " + journal +
                            ": a file of that name is there already, not a journal: nothing was "
                            "changed; give --journal a new name for this pass\n");
  EXPECT_EQ(Text(ReadBytes(journal)), "a sysop's notes\n");
  EXPECT_EQ(board.UserFile(), board.Original());

  const std::string header = "talquil journal 1\nuser file " + board.UserFilePath() +
                             "\nflag Z\npoints 500\nstarted 2026-12-25T17:40:00Z\n";
  struct Case {
    std::string text;
    int line;
  } damaged[] = {{"a sysop's notes\n", 1},
                 {header + "record 0 -40 500 user 0\nrecord 3 x 500 user 3\n", 7},
                 {header + "record 0 -40 500 user 0\nended 0\nrecord 3 -19 500 user 3\n", 8}};
  for (const Case& c : damaged) {
    auto bytes = board.Original();
    testing_support::PutPoints(bytes, 0, 500);
    WriteBytes(board.UserFilePath(), bytes);
    const std::string name = board.File("damaged.jnl");
    WriteBytes(name, c.text);
    const auto undo = RunHeadless({"--undo", name}, board.path());
    EXPECT_EQ(undo.status, 106) << c.text;
    EXPECT_EQ(undo.err, "talquil: " + name + ": line " + std::to_string(c.line) +
                            " does not read back as a journal's line: nothing was put back\n");
    EXPECT_EQ(board.UserFile(), bytes) << c.text;
  }

  const std::string gone = board.File("gone.jnl");
  ASSERT_EQ(mkdir(board.File("moved").c_str(), 0755), 0);
  WriteBytes(gone, "talquil journal 1\nuser file " + board.File("moved/user.lst") +
                       "\nflag Z\npoints 500\nstarted 2026-12-25T17:40:00Z\n");
  const auto undo = RunHeadless({"--undo", gone}, board.path());
  EXPECT_EQ(undo.status, 2);
  EXPECT_EQ(undo.err, "talquil: " + board.File("moved/user.lst") + ": No such file or directory\n");
}

// On a terminal the undo takes no screen, as the preview does: its summing-up line is plain
// text that stays on the terminal, never cleared by the screen's own start.
TEST(UndoTest, OnATerminalItWritesPlainLinesOnly) {
  Board board(FlaggedBoard(8));
  const std::string journal = HeadlessPassWithAJournal(board);
  StartOptions options;
  options.output_on_terminal = true;
  PtySession s({"--undo", journal}, board.path(), options);
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.raw().find('\033'), std::string::npos) << s.raw();
  EXPECT_TRUE(s.Row(1).starts_with("Undo of the pass of ")) << s.Dump();
  EXPECT_EQ(LastRowWith(s, ""),
            "2 of 3 balances put back, 0 already back, 1 not changed by the pass")
      << s.Dump();
  EXPECT_EQ(board.UserFile(), board.Original());
}

// The journal names the user file by its full path, however the data path was given, so that
// the undo finds it from any folder.
TEST(UndoTest, TheJournalNamesTheUserFileByItsFullPath) {
  Board board(FlaggedBoard(8));
  const std::string journal = board.File("pass.jnl");
  ASSERT_EQ(RunHeadless({"--journal", "pass.jnl", "./", "Z", "500"}, board.path()).status, 0);
  EXPECT_NE(Text(ReadBytes(journal)).find("\nuser file " + board.UserFilePath() + "\n"),
            std::string::npos);
  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A break ends an undo that waits for a record a node holds, and a preview that waits for its
// settings file (a pipe whose writer never writes), with 255 as every break does, not by the
// signal.
TEST(UndoTest, ABreakEndsAnUndoOrAPreviewWith255) {
  Board board(FlaggedBoard(8));
  const std::string journal = HeadlessPassWithAJournal(board);
  testing_support::LockHolder node(
      {testing_support::LockHolderPath(), board.UserFilePath(), "3", "60000"});
  ASSERT_TRUE(node.locked());
  PtySession undo({"--undo", journal}, board.path());
  undo.ReadFor(500);
  undo.Signal(SIGTERM);
  EXPECT_EQ(undo.WaitExit(5000).status, 255);

  testing_support::TempDir folder;
  ASSERT_EQ(mkfifo(folder.File("tallyq.cfg").c_str(), 0600), 0);
  const int writer = open(folder.File("tallyq.cfg").c_str(), O_RDWR);  // holds it open
  PtySession preview({"-n"}, folder.path());
  preview.ReadFor(500);
  preview.Signal(SIGTERM);
  EXPECT_EQ(preview.WaitExit(5000).status, 255);
  close(writer);
}

// A journal that is a device is refused at once, and one far longer than any journal of a
// pass before a byte of it is read: neither holds the undo up.
TEST(UndoTest, ADeviceOrAFileFarTooLongIsRefusedAtOnce) {
  Board board(FlaggedBoard(4));
  const std::string sparse = board.File("huge.jnl");
  WriteBytes(sparse, "talquil journal 1\nuser file " + board.UserFilePath() + "\n");
  ASSERT_EQ(truncate(sparse.c_str(), 300L << 20), 0);
  const struct Case {
    std::string journal;
    int status;
    std::string told;
  } cases[] = {
      {"/dev/zero", 5, "talquil: /dev/zero: a device or a socket, not a journal\n"},
      {sparse, 106, "talquil: " + sparse + ": far longer than any journal of a pass\n"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const auto undo = RunHeadless({"--undo", c.journal}, "/");
    EXPECT_EQ(undo.status, c.status) << c.journal;
    EXPECT_EQ(undo.err, c.told);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.journal;
    EXPECT_EQ(board.UserFile(), board.Original());
  }
}

// An undo whose standard output is a full disk is a failure, told as one, not an undo done:
// its heading is refused, so it ends before its first record and says that nothing was put
// back.
TEST(UndoTest, ASummingUpThatCannotBeWrittenIsAFailure) {
  Board board(FlaggedBoard(8));
  const std::string journal = HeadlessPassWithAJournal(board);
  StartOptions full;
  full.launcher = "/bin/sh";
  full.launcher_args = {"-c", "exec \"$0\" \"$@\" >/dev/full"};
  const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 60000, full);
  EXPECT_EQ(undo.status, 101);
  EXPECT_EQ(undo.err, "talquil: standard output: No space left on device: nothing was put back\n");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
}

// The journal is written through (each line on the disk before its record is rewritten), and
// its start is the time of the pass, in UTC.
TEST(UndoTest, TheJournalIsWrittenThroughAndStartsAtThePassesTime) {
  Board board(FlaggedBoard(4));
  const std::string journal = board.File("pass.jnl");
  const std::string log = board.File("calls");
  const std::time_t before = std::time(nullptr);
  if (testing_support::HaveStrace()) {
    ASSERT_EQ(testing_support::UnderStrace({"--journal", journal, board.DataPath(), "Z", "500"},
                                           "/", {"-o", log, "-e", "trace=openat"})
                  .status,
              0);
    // Made unnamed in its folder, or under its name where that cannot be.
    std::string made;
    for (const std::string& line : testing_support::LogLines(log)) {
      if (line.find("\"" + journal + "\"") != std::string::npos ||
          (line.find("\"" + board.path() + "/\"") != std::string::npos &&
           line.find("O_TMPFILE") != std::string::npos)) {
        made = line;
        break;
      }
    }
    ASSERT_NE(made, "") << Text(ReadBytes(log));
    EXPECT_NE(made.find("O_DSYNC"), std::string::npos) << made;
  } else {
    ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  }
  const std::time_t after = std::time(nullptr);
  const std::string text = Text(ReadBytes(journal));
  const std::size_t at = text.find("\nstarted ");
  ASSERT_NE(at, std::string::npos);
  std::tm started{};
  std::istringstream(text.substr(at + 9, 20)) >> std::get_time(&started, "%Y-%m-%dT%H:%M:%SZ");
  const std::time_t when = timegm(&started);
  EXPECT_GE(when, before - 1) << text.substr(at + 9, 20);
  EXPECT_LE(when, after + 1) << text.substr(at + 9, 20);
}

// The undo's preview counts as the undo then does: what it puts back, what is back already,
// what the pass had not changed and what it keeps; a second undo changes nothing and says so.
TEST(UndoTest, ThePreviewOfAnUndoCountsAsTheUndoThenDoes) {
  Board board(FlaggedBoard(30));
  const std::string journal = HeadlessPassWithAJournal(board);
  auto bytes = board.UserFile();
  testing_support::PutPoints(bytes, 9 * kRecordBytes, 600);           // changed since
  testing_support::PutPoints(bytes, 12 * kRecordBytes, 12 * 7 - 40);  // put back by hand
  WriteBytes(board.UserFilePath(), bytes);
  const auto preview = RunHeadless({"-n", "--undo", journal}, "/");
  const auto undo = RunHeadless({"--undo", journal}, "/");
  const std::string counts =
      " put back, 1 already back, 1 not changed by the pass; 1 kept, changed since";
  EXPECT_EQ(testing_support::LastLine(preview.out), "7 of 10 balances would be" + counts);
  EXPECT_EQ(testing_support::LastLine(undo.out), "7 of 10 balances" + counts);
  EXPECT_EQ(preview.status, undo.status);
  EXPECT_EQ(Numbers(preview.out, "", "  "), Numbers(undo.out, "", "  "))
      << "the same records listed";
  EXPECT_EQ(Numbers(undo.out, "", "  ").size(), 7u);
  const auto again = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(testing_support::LastLine(again.out),
            "0 of 10 balances put back, 8 already back, 1 not changed by the pass; 1 kept, "
            "changed since");
}

// A journal only where a pass ran: a pass refused before its first record (no user file, a
// read-only one, a device) makes none, so that the corrected command can be run at once; one
// that fails after it rewrote a record keeps its journal, which takes that record back.
TEST(UndoTest, AJournalOnlyWhereAPassRan) {
  Board board(FlaggedBoard(12));
  const std::string journal = board.File("pass.jnl");
  testing_support::TempDir device;
  ASSERT_EQ(symlink("/dev/zero", device.File("user.lst").c_str()), 0);
  testing_support::TempDir read_only;
  WriteBytes(read_only.File("user.lst"), board.Original());
  ASSERT_EQ(chmod(read_only.File("user.lst").c_str(), 0444), 0);
  const struct Case {
    std::string data_path;
    int status;
  } refused[] = {{board.path(), 2},  // the final separator forgotten
                 {read_only.path() + "/", 5},
                 {device.path() + "/", 5}};
  for (const Case& c : refused) {
    const auto result = RunHeadless({"--journal", journal, c.data_path, "Z", "500"}, "/");
    EXPECT_EQ(result.status, c.status) << c.data_path;
    EXPECT_NE(access(journal.c_str(), F_OK), 0) << c.data_path << ": no journal";
  }
  // The user file is looked at before the journal is made: a wrong data path is told as such,
  // even where the journal's name is taken already, which stays as it was.
  WriteBytes(journal, std::string("a sysop's notes\n"));
  const auto both = RunHeadless({"--journal", journal, board.path(), "Z", "500"}, "/");
  EXPECT_EQ(both.status, 2) << both.err;
  EXPECT_EQ(Text(ReadBytes(journal)), "a sysop's notes\n");
  ASSERT_EQ(unlink(journal.c_str()), 0);
  // A partial record at the end: the records before it rewritten, the journal kept.
  auto bytes = board.Original();
  bytes.resize(bytes.size() - 7);
  WriteBytes(board.UserFilePath(), bytes);
  const auto cut = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/");
  EXPECT_EQ(cut.status, 100);
  EXPECT_TRUE(Text(ReadBytes(journal)).ends_with("\nended 100\n"));
  EXPECT_EQ(RunHeadless({"--undo", journal}, "/").status, 100) << "the undo meets the cut too";
  EXPECT_EQ(board.UserFile(), bytes);
}

// A journaled pass on a terminal says, once the terminal is given back, where its journal is,
// how many records it holds and the command that takes the pass back; from cron a good pass
// stays quiet.
TEST(UndoTest, AJournaledPassOnATerminalConfirmsItsJournal) {
  Board board(FlaggedBoard(12));
  const std::string journal = board.File("pass.jnl");
  PtySession pass({board.DataPath(), "Z", "500", "--journal", journal}, board.path(), 200, 25);
  EXPECT_EQ(pass.WaitExit().status, 0);
  EXPECT_NE(
      pass.Dump().find("talquil: the journal " + journal + " holds 4 records; talquil --undo " +
                       journal + " takes the pass back"),
      std::string::npos)
      << pass.Dump();
  const std::string other = board.File("it's here.jnl");
  const auto headless = RunHeadless({"--journal", other, board.DataPath(), "Z", "7"}, "/");
  EXPECT_EQ(headless.status, 0);
  EXPECT_EQ(headless.err, "");
  PtySession quoted({board.DataPath(), "Z", "9", "--journal", board.File("b c.jnl")}, board.path(),
                    200, 25);
  EXPECT_EQ(quoted.WaitExit().status, 0);
  EXPECT_NE(quoted.Dump().find("talquil --undo '" + board.File("b c.jnl") + "' takes"),
            std::string::npos)
      << "a name that can be pasted as it is: " << quoted.Dump();
}

}  // namespace
