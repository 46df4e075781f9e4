// The program off the happy path: closed standard descriptors, long paths and points texts,
// reads and terminals that stall, settings files that are pipes or devices, and the status
// panel after a long name. (How a settings file is replaced stands in
// replacement_terminal_test.cc.)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/codes.h"
#include "support/board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/texts.h"

namespace {

using testing_support::kZ;

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::StartOptions;
using testing_support::TempDir;
using testing_support::WriteBytes;

const std::vector<FixtureUser> kUsers = {
    {"Ada Quill", 120, {{kZ, 1}}}, {"Bram Ledger", -40, {}}, {"Cleo Tally", 7, {{kZ, 3}}}};

// With its standard descriptors closed, the program's report must not land in a file it has
// open: the user file keeps its size and its bytes but for the granted points.
TEST(SafetyTest, ClosedStandardDescriptorsNeverReceiveTheReport) {
  const std::vector<std::vector<int>> closings = {{1}, {0, 1}, {0, 1, 2}};
  for (const auto& closed : closings) {
    Board board(kUsers);
    auto bytes = board.Original();
    bytes.insert(bytes.end(), 10, 0x5A);  // a partial record: the run ends with a report
    WriteBytes(board.UserFilePath(), bytes);
    auto want = board.AfterPass(kZ, 500);
    want.insert(want.end(), 10, 0x5A);
    StartOptions options;
    options.closed = closed;
    const auto result =
        RunHeadless({board.DataPath(), "Z", "500"}, board.path(), {}, -1, 60000, options);
    EXPECT_EQ(result.status, 100) << closed.size();
    EXPECT_EQ(board.UserFile(), want) << "closing " << closed.size() << " descriptors";
  }
  {
    Board board(kUsers);
    auto bytes = board.Original();
    bytes.insert(bytes.end(), 10, 0x5A);
    WriteBytes(board.UserFilePath(), bytes);
    StartOptions options;
    options.closed = {1};
    PtySession s({board.DataPath(), "Z", "500"}, board.path(), options);
    EXPECT_EQ(s.WaitExit().status, 100);
    EXPECT_EQ(board.UserFile().size(), bytes.size()) << "on a terminal too";
  }
}

TEST(SafetyTest, AClosedStandardInputGivesNoAnswers) {
  TempDir dir;
  StartOptions options;
  options.closed = {0};
  const auto result = RunHeadless({"-c"}, dir.path(), {}, -1, 60000, options);
  EXPECT_EQ(result.status, 255);
  EXPECT_TRUE(testing_support::ListDir(dir.path()).empty());
}

// A data path past 255 characters is used whole: cut, it would name another board's file.
TEST(SafetyTest, ALongDataPathIsNeverCut) {
  Board board(kUsers);
  // A folder whose path, with its final separator, is exactly 255 characters long.
  const std::string lead = board.path() + "/";
  const std::string outer = lead + std::string(255 - lead.size() - 1, 'p') + "/";
  ASSERT_EQ(outer.size(), 255u);
  ASSERT_EQ(mkdir(outer.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((outer + "deeper").c_str(), 0755), 0);
  WriteBytes(outer + "user.lst", board.Original());
  WriteBytes(outer + "deeper/user.lst", board.Original());

  PtySession s({outer + "deeper/", "Z", "77"}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(ReadBytes(outer + "deeper/user.lst"), board.AfterPass(kZ, 77));
  EXPECT_EQ(ReadBytes(outer + "user.lst"), board.Original()) << "the other board's file";
}

TEST(SafetyTest, A300CharacterPathLineInTheSettingsFileIsUsedWhole) {
  Board board(kUsers);
  std::string path = board.path() + "/";
  while (path.size() < 300) {
    path += std::string(60, 'd') + "/";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  }
  WriteBytes(path + "user.lst", board.Original());
  board.WriteSettings(path, "Z", "31");
  PtySession s({}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(ReadBytes(path + "user.lst"), board.AfterPass(kZ, 31));
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A points text is never cut short: 254 blanks and then 12345, cut to 255 characters, would
// read as 1. A settings line longer than the reader keeps (64 KiB) is marked as cut, so that
// its kept part, 65,532 blanks and 1234, is no number.
TEST(SafetyTest, ALongPointsTextIsNeverCut) {
  struct Case {
    const char* what;
    std::string points;
    bool from_file;
    bool granted;  // else the not-a-number screen, and the user file untouched
  } cases[] = {
      {"255 characters on the command line", std::string(254, ' ') + "12345", false, true},
      {"255 characters in the settings file", std::string(254, ' ') + "12345", true, true},
      {"past 64 KiB on the command line", std::string(65532, ' ') + "12345", false, true},
      {"past 64 KiB in the settings file", std::string(65532, ' ') + "12345", true, false},
  };
  for (const Case& c : cases) {
    Board board(kUsers);
    std::vector<std::string> args = {board.DataPath(), "Z", c.points};
    if (c.from_file) {
      board.WriteSettings(board.DataPath(), "Z", c.points);
      args.clear();
    }
    const auto result = RunHeadless(args, board.path());
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(board.UserFile(), c.granted ? board.AfterPass(kZ, 12345) : board.Original())
        << c.what;
    EXPECT_EQ(result.err.find("is not a number!") != std::string::npos, !c.granted) << c.what;
  }
}

// How a run is broken: a signal, or Ctrl-C typed at the terminal (0).
const std::vector<int> kBreaks = {0, SIGINT, SIGTERM, SIGHUP};

void Break(PtySession& s, int how) {
  if (how == 0) {
    s.Send("\x03");
  } else {
    s.Signal(how);
  }
}

// Each way of breaking ends the program with 255 within a second, its terminal given back,
// while nothing is read from the terminal.
void ExpectBreakEndsIt(PtySession& s, int how) {
  Break(s, how);
  EXPECT_TRUE(s.EndsWithoutReading(1000)) << "break " << how;
  const auto result = s.WaitExit(5000);
  EXPECT_EQ(result.status, 255) << how;
  if (how != SIGHUP) {
    EXPECT_TRUE(s.EchoAndLineModeOn()) << how;
  }
}

TEST(SafetyTest, ABreakEndsAReadOfASettingsFileWhoseWriterNeverWrites) {
  for (const int how : kBreaks) {
    TempDir dir;
    const std::string fifo = dir.File("tallyq.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The writer holds the pipe open and writes nothing.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    PtySession s({}, dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ExpectBreakEndsIt(s, how);
    close(writer);
  }
}

// A terminal nobody reads (a frozen SSH session): the pass must not wait on it at a break.
TEST(SafetyTest, ABreakEndsThePassOnATerminalThatDoesNotDrain) {
  // Long names of block glyphs fill the terminal's buffers quickly.
  std::vector<FixtureUser> users;
  for (int i = 0; i < 600; ++i) {
    users.push_back({std::string(200, static_cast<char>(i % 2 ? 0xDB : 0xB0)), 1, {{kZ, 1}}});
  }
  for (const int how : kBreaks) {
    Board board(users);
    PtySession s({board.DataPath(), "Z", "9"}, board.path(), testing_support::OnTerminal(200, 60));
    // Nothing is read from the terminal meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ExpectBreakEndsIt(s, how);
  }
}

// A NUL byte in the settings file's path line would end the name there, and another file
// would be rewritten as the user file: such a path names no file.
TEST(SafetyTest, ANulInTheDataPathNamesNoFile) {
  Board board(kUsers);
  WriteBytes(board.File("backup.dat"), board.Original());
  // The path up to the NUL names the backup; the whole line names nothing.
  WriteBytes(board.File("tallyq.cfg"),
             board.DataPath() + "backup.dat" + std::string(1, '\0') + "\r\nZ\r\n500\r\n");
  const auto result = RunHeadless({}, board.path());
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(testing_support::IsReport(result.out, 2));
  EXPECT_EQ(ReadBytes(board.File("backup.dat")), board.Original());
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A settings file that is a pipe whose writer stays: the pass starts once the third line's CR
// has come, without waiting for a byte after it.
TEST(SafetyTest, ASettingsFileThatIsAPipeIsReadNoFurtherThanTheThirdLine) {
  Board board(kUsers);
  ASSERT_EQ(mkfifo(board.File("tallyq.cfg").c_str(), 0644), 0);
  // The writer is there before the program opens the pipe (opened for reading too, so that
  // the open does not wait for a reader), has written three lines and keeps the pipe open.
  const int fd = open(board.File("tallyq.cfg").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::string lines = board.DataPath() + "\r\nZ\r\n500\r";
  ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  std::atomic<bool> writer_done{false};
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    writer_done = true;
    close(fd);
  });
  const auto result = RunHeadless({}, board.path());
  const bool ended_before_the_writer = !writer_done;
  writer.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(ended_before_the_writer) << "the pass waited for a byte after the third line";
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
}

// A file size limit inside a flagged record cuts its write part-way. The part stored is put
// back, so the record holds its whole old balance, never half of the new one; the records
// before it stay rewritten and the run ends with the report for 101.
TEST(SafetyTest, AWriteCutShortLeavesTheRecordAsItWas) {
  const std::vector<FixtureUser> users = {
      {"Ada", 120, {{kZ, 1}}}, {"Bram", 0x0C0C, {{kZ, 1}}}, {"Cleo", 7, {{kZ, 1}}}};
  constexpr std::size_t kRecord = testing_support::kRecordBytes;
  for (const std::size_t into : {0u, 1u, 291u, 292u, 293u, 1000u, 2388u}) {
    Board board(users);
    const auto result = RunHeadless({board.DataPath(), "Z", "4660"}, board.path(), {},
                                    static_cast<long>(kRecord + into));
    EXPECT_EQ(result.status, 101) << into;
    EXPECT_TRUE(testing_support::IsReport(result.out, 101)) << into;
    auto want = board.Original();
    testing_support::PutPoints(want, 0, 4660);
    EXPECT_EQ(board.UserFile(), want) << "limit " << into << " bytes into record 1";
  }
}

// The undo of a cut write fails too (an I/O error seeded into its write): the record may hold
// part of the new bytes, here the balance's new low byte beside its old high byte, so the run
// ends with the undo's own code and a report of its own place, told apart from a clean undo's.
TEST(SafetyTest, AFailedUndoIsReportedApartFromACleanOne) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace seeds the I/O error";
  const std::vector<FixtureUser> users = {{"Ada", 120, {{kZ, 1}}}, {"Bram", 0x0C0C, {{kZ, 1}}}};
  constexpr std::size_t kRecord = testing_support::kRecordBytes;
  // The writes: record 0 whole; record 1's first 292 bytes, then its rest refused by the file
  // size limit; then the undo of those 292 bytes, the fourth, which fails.
  StartOptions failing_undo;
  failing_undo.launcher = "/usr/bin/strace";
  failing_undo.launcher_args = {
      "-o", "/dev/null", "-e", "trace=pwrite64", "-e", "inject=pwrite64:error=EIO:when=4"};
  Board clean(users);
  const auto undone = RunHeadless({clean.DataPath(), "Z", "4660"}, clean.path(), {}, kRecord + 292);
  Board board(users);
  const auto failed = RunHeadless({board.DataPath(), "Z", "4660"}, board.path(), {}, kRecord + 292,
                                  60000, failing_undo);
  EXPECT_EQ(undone.status, 101);
  EXPECT_TRUE(testing_support::IsReport(undone.out, 101)) << undone.out;
  EXPECT_EQ(failed.status, host::kGeneralFailure) << failed.out;
  EXPECT_TRUE(testing_support::IsReport(failed.out, host::kGeneralFailure)) << failed.out;
  // Headless, standard error names the file, the record and whether it was put back.
  EXPECT_EQ(undone.err, "talquil: " + clean.UserFilePath() +
                            ": a write stored fewer bytes than given (a full disk, a quota or a "
                            "size limit); record 1 (counted from 0) was put back as it was\n");
  EXPECT_EQ(failed.err, "talquil: " + board.UserFilePath() +
                            ": Input/output error; a cut write of record 1 (counted from 0) could "
                            "not be put back, so it may hold part of the new bytes\n");
  // Past the code, the reports name different places.
  ASSERT_GT(failed.out.size(), 21u);
  EXPECT_NE(failed.out.substr(21), undone.out.substr(21));
  auto want = board.Original();
  testing_support::PutPoints(want, 0, 4660);
  EXPECT_EQ(clean.UserFile(), want) << "after a clean undo record 1 is as it was";
  want[kRecord + 291] = 4660 & 0xFF;
  EXPECT_EQ(board.UserFile(), want) << "the undo failed: the new low byte stayed";
}

// A user file that is a device is refused at its opening with code 5, before any record is
// read, on a terminal and headless: /dev/zero would give zero records without end, /dev/null
// none at all. A FIFO keeps its code 25.
TEST(SafetyTest, AUserFileThatIsADeviceIsRefusedAtOnce) {
  struct Case {
    const char* what;
    const char* device;  // nullptr: a FIFO
    int code;
    const char* reason;  // as the told line gives it
  } cases[] = {{"/dev/zero", "/dev/zero", 5, "a device or a socket, not a file of records"},
               {"/dev/null", "/dev/null", 5, "a device or a socket, not a file of records"},
               {"a FIFO", nullptr, 25,
                "a file without positions (a pipe or a terminal), not a file of records"}};
  for (const Case& c : cases) {
    for (const bool on_terminal : {true, false}) {
      TempDir dir;
      ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
      const std::string user_file = dir.File("data/user.lst");
      if (c.device != nullptr) {
        ASSERT_EQ(symlink(c.device, user_file.c_str()), 0);
      } else {
        ASSERT_EQ(mkfifo(user_file.c_str(), 0644), 0);
      }
      const std::vector<std::string> args = {dir.File("data/"), "Z", "500"};
      testing_support::RunResult result;
      if (on_terminal) {
        PtySession s(args, dir.path(), 80, 25);
        result = s.WaitExit(5000);
        EXPECT_EQ(testing_support::Trimmed(s.Text(28, 10, 30)), "")
            << c.what << ": no record was shown";
      } else {
        result = RunHeadless(args, dir.path(), {}, -1, 5000);
        EXPECT_EQ(result.err, "talquil: " + user_file + ": " + c.reason + "\n") << c.what;
      }
      EXPECT_EQ(result.status, c.code) << c.what << (on_terminal ? " on a terminal" : " headless");
      EXPECT_TRUE(testing_support::IsReport(result.out, c.code)) << c.what << ": " << result.out;
    }
  }
}

// Headless, a failure also names its file and its cause on standard error, as cp and rsync
// do: the name as it was opened (which shows a missing separator) and the system's words, or
// the program's for its own codes. The report on standard output and the status stay as they
// are; on a terminal nothing goes to standard error.
TEST(SafetyTest, HeadlessAFailureNamesItsFileOnStandardError) {
  enum Kind { kNoSeparator, kNoFolder, kReadOnly, kPartial, kSettings };
  struct Case {
    const char* what;
    Kind kind;
    int code;
  } cases[] = {{"a data path without its separator", kNoSeparator, 2},
               {"a missing folder", kNoFolder, 3},
               {"a user file marked read-only", kReadOnly, 5},
               {"a partial record", kPartial, 100},
               {"a settings file that cannot be written", kSettings, 5}};
  for (const Case& c : cases) {
    for (const bool on_terminal : {false, true}) {
      Board board(kUsers);
      std::vector<std::string> args = {board.DataPath(), "Z", "5"};
      std::string input;
      std::string file = board.DataPath() + "user.lst";
      std::string reason;
      switch (c.kind) {
        case kNoSeparator:
          args[0].pop_back();
          file = args[0] + "user.lst";
          // The path with its separator names the user file: the line asks if it is meant.
          reason = "No such file or directory (is the data path " + board.DataPath() + " ?)";
          break;
        case kNoFolder:
          args[0] += "nowhere/";
          file = args[0] + "user.lst";
          reason = "No such file or directory";
          break;
        case kReadOnly:
          ASSERT_EQ(chmod(board.UserFilePath().c_str(), 0444), 0);
          reason = "the file is marked read-only";
          break;
        case kPartial: {
          auto bytes = board.Original();
          bytes.resize(bytes.size() - 10);
          testing_support::WriteBytes(board.UserFilePath(), bytes);
          reason = "the file ends in a partial record";
          break;
        }
        case kSettings:
          testing_support::WriteBytes(board.File("tallyq.cfg"), std::string("old\r\n"));
          ASSERT_EQ(chmod(board.File("tallyq.cfg").c_str(), 0444), 0);
          args = {"-c"};
          input = "C:\\X\\\nA\n5\n";
          file = "tallyq.cfg";
          reason = "access denied";
          break;
      }
      if (on_terminal) {
        PtySession s(args, board.path(), 80, 25);
        if (!input.empty()) {
          ASSERT_TRUE(s.WaitForText("Enter the path")) << s.Dump();
          s.Send("C:\\X\\\rA\r5\r");
        }
        const auto result = s.WaitExit();
        EXPECT_EQ(result.status, c.code) << c.what << " on a terminal";
        EXPECT_TRUE(testing_support::IsReport(result.out, c.code)) << c.what << ": " << result.out;
        // On a terminal the same line, once the terminal was given back, below the report.
        EXPECT_TRUE(testing_support::ToldLast(s.raw(), "talquil: " + file + ": " + reason))
            << c.what;
      } else {
        const auto result = RunHeadless(args, board.path(), input);
        EXPECT_EQ(result.status, c.code) << c.what;
        EXPECT_TRUE(testing_support::IsReport(result.out, c.code)) << c.what << ": " << result.out;
        EXPECT_EQ(result.err, "talquil: " + file + ": " + reason + "\n") << c.what;
      }
    }
  }
}

// With too little memory for the screen of a huge terminal, the run ends with the report for
// 8 (not enough memory) and the terminal given back; a resize to such a size keeps the screen
// there is, and the pass goes on.
TEST(SafetyTest, TooLittleMemoryForTheScreen) {
#ifdef TALQUIL_SANITIZED
  GTEST_SKIP() << "a sanitized program does not start in a small address space";
#endif
  constexpr long kLimit = 30000L * 1024;  // ulimit -v 30000
  {
    Board board(kUsers);
    StartOptions options = testing_support::OnTerminal(80, 25);
    options.address_space_limit = kLimit;
    PtySession s({board.DataPath(), "Z", "5"}, board.path(), options);
    EXPECT_EQ(s.WaitExit().status, 0) << "the limit leaves room for a screen of 80 by 25";
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 5));
  }
  {
    Board board(kUsers);
    StartOptions options = testing_support::OnTerminal(4096, 2048);
    options.address_space_limit = kLimit;
    PtySession s({board.DataPath(), "Z", "5"}, board.path(), options);
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, 8);
    EXPECT_TRUE(testing_support::IsReport(result.out, 8));
    EXPECT_TRUE(s.EchoAndLineModeOn()) << "the terminal is given back";
    EXPECT_EQ(board.UserFile(), board.Original());
  }
  {
    std::vector<FixtureUser> users;
    for (int i = 0; i < 150; ++i) users.push_back({"user " + std::to_string(i), 1, {{kZ, 1}}});
    Board board(users);
    StartOptions options = testing_support::OnTerminal(80, 25);
    options.address_space_limit = kLimit;
    PtySession s({board.DataPath(), "Z", "5"}, board.path(), options);
    ASSERT_TRUE(s.WaitForText("user 20")) << s.Dump();
    s.Resize(4096, 2048);
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 5));
    EXPECT_EQ(s.Text(28, 10, 8), "user 149") << "the screen it had, in the top left corner";
    EXPECT_TRUE(s.EchoAndLineModeOn());
  }
}

// After a name of 35 characters, a short one leaves nothing of it on the status panel.
TEST(SafetyTest, AShortNameAfterALongOneLeavesNoTrace) {
  Board board({{std::string(35, 'W'), 1, {}}, {"Bob", 2, {}}});
  PtySession s({board.DataPath(), "Z", "5"}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.Text(28, 10, 53), "Bob" + std::string(50, ' ')) << s.Dump();
}

}  // namespace
