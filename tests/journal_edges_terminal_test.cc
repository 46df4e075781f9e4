// The journal and the undo where a sysop meets their edges: a journal that never ends, an
// output that fills up after the undo's heading or is closed before it, a pass that leaves a
// journal exactly when it has something to put back, a full disk that refuses a whole record
// line, and names that would drive a terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/strace.h"
#include "support/temp_dir.h"
#include "support/texts.h"
#include "userfile/journal.h"

namespace {

using testing_support::Board;
using testing_support::FlaggedBoard;
using testing_support::JournalHeader;
using testing_support::kRecordBytes;
using testing_support::kZ;
using testing_support::NumberedUsers;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::StartOptions;
using testing_support::Text;
using testing_support::WriteBytes;

// A journal of short record lines that goes on and on, as a file and as a pipe whose writer
// never stops, is refused with 106 once it names more than any pass journals, in a 256 MiB
// address space (not 8, out of memory) and before the user file is opened.
TEST(JournalEdgesTest, AJournalThatNamesTooManyRecordsIsRefusedInBoundedMemory) {
#ifdef TALQUIL_SANITIZED
  GTEST_SKIP() << "a sanitized program does not start in a small address space";
#endif
  Board board(NumberedUsers(4, 2));
  const std::string journal = board.File("j.jnl");
  std::string lines;
  for (int record = 0; record < 800000; ++record) {
    lines += "record " + std::to_string(record) + " 0 5 \n";
  }
  signal(SIGPIPE, SIG_IGN);
  for (const bool pipe : {false, true}) {
    unlink(journal.c_str());
    std::thread writer;
    std::atomic<bool> undo_ended{false};
    if (pipe) {
      ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
      // The writer's end is open before the undo starts, so that the undo never finds the pipe
      // without a writer, however late this thread runs. Opened for reading too (it then never
      // waits for a reader), it would wait for room for ever once the undo is gone, so its
      // writes do not wait: room is waited for only while the undo runs.
      const int fd = open(journal.c_str(), O_RDWR | O_NONBLOCK);
      ASSERT_GE(fd, 0);
      writer = std::thread([&, fd] {
        std::string text = JournalHeader(board.UserFilePath());
        for (int record = 0; !undo_ended;) {
          while (text.size() < 65536) text += "record " + std::to_string(record++) + " 0 5 \n";
          const ssize_t written = write(fd, text.data(), text.size());
          if (written > 0) {
            text.erase(0, static_cast<std::size_t>(written));
          } else {
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, 20);
          }
        }
        close(fd);
      });
    } else {
      WriteBytes(journal, JournalHeader(board.UserFilePath()) + lines);
    }
    StartOptions options;
    options.address_space_limit = 256L << 20;
    const auto undo = RunHeadless({"--undo", journal}, board.path(), {}, -1, 60000, options);
    undo_ended = true;
    if (writer.joinable()) writer.join();
    EXPECT_EQ(undo.status, 106) << (pipe ? "a pipe" : "a file") << ": " << undo.err.substr(0, 200);
    EXPECT_EQ(undo.err, "talquil: " + journal + ": far longer than any journal of a pass\n");
    EXPECT_EQ(undo.out.find("Undo of"), std::string::npos) << "the user file was never opened";
    EXPECT_EQ(board.UserFile(), board.Original());
  }
}

// An undo whose standard output is closed fails at its heading, before it touches a record:
// the user file keeps every balance the pass gave it, and the undo can be run again.
TEST(JournalEdgesTest, AnUndoThatCannotSayWhatItDoesTouchesNothing) {
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  StartOptions closed;
  closed.closed = {1};
  const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 60000, closed);
  EXPECT_EQ(undo.status, 6);
  EXPECT_EQ(undo.err, "talquil: standard output: Bad file descriptor: nothing was put back\n");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << "no balance was put back";
  EXPECT_EQ(RunHeadless({"--undo", journal}, "/").status, 0);
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A preview of an undo whose output file reaches its size limit after the heading, part-way
// through the list (ulimit -f 1 on talquil -n --undo j >out), ends with a failure told on
// standard error, not 0 with its list and summing-up cut.
TEST(JournalEdgesTest, AnUndoWhoseListIsCutByAFullOutputFails) {
  Board board(FlaggedBoard(90));
  const std::string journal = board.File("j.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  const std::string out = board.File("out");
  StartOptions to_file;
  to_file.launcher = "/bin/sh";
  to_file.launcher_args = {"-c", "exec \"$0\" \"$@\" >'" + out + "'"};
  const auto undo = RunHeadless({"-n", "--undo", journal}, "/", {}, 1024, 60000, to_file);
  const std::string listed = Text(ReadBytes(out));
  ASSERT_EQ(listed.size(), 1024u) << "the list is longer than the limit";
  EXPECT_TRUE(listed.starts_with("Preview of the undo, nothing is written: the pass of "))
      << "the heading fits";
  EXPECT_EQ(undo.status, 101);
  EXPECT_EQ(undo.err, "talquil: standard output: File too large\n");
}

// A pass leaves its journal exactly when the journal has something to tell: one that failed
// before its first record's line (a user file of 100 bytes, or of whole records none flagged
// and a cut one) leaves none, and the pass tried again may take its name; one that ended well
// keeps its journal even when it changed nobody, as its note says.
TEST(JournalEdgesTest, APassKeepsItsJournalExactlyWhenItHasSomethingToTell) {
  Board board(NumberedUsers(4, 2));
  const std::string journal = board.File("j.jnl");
  auto unflagged = board.Original();
  unflagged.resize(unflagged.size() + 100, 0);
  const struct Case {
    const char* what;
    std::vector<std::uint8_t> users;
    const char* flag;
    int status;
    bool kept;
  } cases[] = {
      {"a user file of 100 bytes", std::vector<std::uint8_t>(100, 'u'), "Z", 100, false},
      {"nobody flagged, then a cut record", unflagged, "Y", 100, false},
      {"a good pass that changes nobody", board.Original(), "Y", 0, true},
  };
  for (const Case& c : cases) {
    unlink(journal.c_str());
    WriteBytes(board.UserFilePath(), c.users);
    const auto pass = RunHeadless({"--journal", journal, board.DataPath(), c.flag, "500"}, "/");
    EXPECT_EQ(pass.status, c.status) << c.what << ": " << pass.err;
    EXPECT_EQ(access(journal.c_str(), F_OK) == 0, c.kept) << c.what;
    if (c.kept) {
      const std::string text = Text(ReadBytes(journal));
      EXPECT_EQ(text.find("\nrecord "), std::string::npos) << c.what;
      EXPECT_TRUE(text.ends_with("\nended 0\n")) << c.what << ": " << text;
    }
    EXPECT_EQ(board.UserFile(), c.users) << c.what;
    // Tried again on a sound user file, the pass is not refused for the journal's name.
    WriteBytes(board.UserFilePath(), board.Original());
    const auto retry = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/");
    EXPECT_EQ(retry.status, c.kept ? 80 : 0) << c.what << ": " << retry.err;
  }
  // On a terminal the note of the pass that changed nobody names the journal it kept.
  unlink(journal.c_str());
  testing_support::PtySession pass({"--journal", journal, board.DataPath(), "Y", "500"},
                                   board.path(), 200, 25);
  EXPECT_TRUE(pass.WaitForText("the journal " + journal + " holds 0 records")) << pass.Dump();
  EXPECT_EQ(pass.WaitExit().status, 0);
  EXPECT_EQ(access(journal.c_str(), F_OK), 0) << "the journal the note names is there";
}

// A full disk that refuses a record's whole line (nothing of it stored) stops the pass before
// that record; the journal's last line follows the last whole line with no blank line between,
// and the undo takes the pass back.
TEST(JournalEdgesTest, ARecordLineRefusedWholeLeavesAJournalTheUndoReads) {
  if (!testing_support::HaveStrace()) GTEST_SKIP() << "strace makes the write fail";
  if (!testing_support::kOnlyTheJournalIsWritten) GTEST_SKIP() << testing_support::kOthersWrite;
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  // The pass's first writes, all the journal's: the header, record 0's line, then record 2's
  // line, refused.
  const auto pass = testing_support::UnderStrace(
      {"--journal", journal, board.DataPath(), "Z", "500"}, "/",
      {"-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=3"});
  EXPECT_EQ(pass.status, 101) << pass.err;
  const std::string text = Text(ReadBytes(journal));
  EXPECT_EQ(text.substr(text.find("\nrecord ") + 1), "record 0 0 500 user 0\nended 101\n");
  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(testing_support::LastLine(undo.out), "1 of 1 balance put back, 0 already back");
  EXPECT_EQ(board.UserFile(), board.Original());
}

// Bytes of a journal that would drive a terminal reach neither standard output nor standard
// error raw: not in the undo's heading (a user file in a folder whose name holds ESC), not in
// a line of a record kept (a name with ESC that the record no longer holds), not in the
// refusal of a journal that names no user file (a path with ESC).
TEST(JournalEdgesTest, NoByteOfAJournalDrivesTheSysopsTerminal) {
  Board board(NumberedUsers(4, 2));
  const std::string folder = board.File("e\033[2J\033]0;x\007");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string in_folder = folder + "/user.lst";
  WriteBytes(in_folder, board.Original());
  const std::string journal = board.File("j.jnl");
  const struct Case {
    const char* what;
    std::string user_file;
    std::string entries;
    int status;
  } cases[] = {
      {"the heading", in_folder, "record 0 0 500 user 0\n", 0},
      {"a record kept", board.UserFilePath(), "record 0 0 500 \\x1b[2J\\x1b]0;x\\x07\n", 1},
      {"a refusal", board.File("\033[2J\033]0;x\007notes"), "record 0 0 500 user 0\n", 5},
  };
  for (const Case& c : cases) {
    WriteBytes(journal,
               JournalHeader(userfile::JournalField(c.user_file)) + c.entries + "ended 0\n");
    const auto undo = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(undo.status, c.status) << c.what << ": " << undo.err;
    EXPECT_EQ(undo.out.find('\033'), std::string::npos) << c.what << ": " << undo.out;
    EXPECT_EQ(undo.err.find('\033'), std::string::npos) << c.what << ": " << undo.err;
    EXPECT_EQ(undo.out.find('\007'), std::string::npos) << c.what;
    EXPECT_EQ(undo.err.find('\007'), std::string::npos) << c.what;
  }
}

// A FIFO or a device named user.lst is refused before it is opened: opening it could hang the
// undo or move a device.
TEST(JournalEdgesTest, AFifoOrADeviceNamedUserLstIsNeverOpened) {
  if (!testing_support::HaveStrace()) GTEST_SKIP() << "strace shows the opens";
  Board board(NumberedUsers(4, 2));
  ASSERT_EQ(mkdir(board.File("fifo").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(board.File("fifo/user.lst").c_str(), 0644), 0);
  std::vector<std::string> named = {board.File("fifo/user.lst")};
  ASSERT_EQ(mkdir(board.File("device").c_str(), 0755), 0);
  if (mknod(board.File("device/user.lst").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0) {
    named.push_back(board.File("device/user.lst"));  // the null device, where it may be made
  }
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  for (const std::string& user_file : named) {
    WriteBytes(journal, JournalHeader(user_file) + "record 0 0 500 user 0\nended 0\n");
    for (const char* preview : {"--undo", "-n"}) {
      std::vector<std::string> args = {"--undo", journal};
      if (std::string(preview) == "-n") args.insert(args.begin(), "-n");
      const auto undo = testing_support::UnderStrace(
          args, "/", {"-f", "-o", log, "-e", "trace=open,openat,openat2"});
      EXPECT_EQ(undo.status, 5) << user_file << " " << preview << ": " << undo.err;
      EXPECT_EQ(undo.err, "talquil: " + journal + ": it names " + user_file +
                              ", not a user file (user.lst): nothing was put back\n");
      for (const std::string& line : testing_support::LogLines(log)) {
        EXPECT_EQ(line.find("user.lst\""), std::string::npos) << preview << ": " << line;
      }
    }
  }
}

// A preview names the user file by its full path, whatever the data path given: a relative
// one is no help in a mail from cron.
TEST(JournalEdgesTest, APreviewNamesTheFullPathOfARelativeDataPath) {
  Board board(NumberedUsers(4, 2));
  const std::string parent = board.path().substr(0, board.path().rfind('/'));
  const std::string relative = board.path().substr(parent.size() + 1) + "/";
  const auto preview = RunHeadless({"-n", relative, "Z", "5"}, parent);
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_TRUE(preview.out.starts_with("Preview, nothing is written: flag Z, 5 file points, on " +
                                      board.UserFilePath() + "; records counted from 0\n"))
      << preview.out;
}

}  // namespace
