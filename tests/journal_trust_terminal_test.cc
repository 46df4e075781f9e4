// The journal and the undo in hostile hands and under faults: the undo writes only into a user
// file and only on the word of a journal no other account could have written, never beside
// the pass that still keeps the journal, in bounded memory; a journal survives a full disk
// that empties again, and a pass that touched nothing leaves none.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/strace.h"
#include "support/temp_dir.h"
#include "support/texts.h"
#include "userfile/journal.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::JournalHeader;
using testing_support::kRecordBytes;
using testing_support::kZ;
using testing_support::ListDir;
using testing_support::NumberedUsers;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::StartOptions;
using testing_support::WriteBytes;

constexpr uid_t kNobody = 65534;

std::string TextOf(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A journal that names a file other than a user file, or that another account could have
// written, is refused with 5 before the file it names is opened, and no byte of that file
// changes; a journal of the account's own, or of the user file's owner, is undone.
TEST(JournalTrustTest, TheUndoObeysOnlyAJournalItCanTrustAndOnlyIntoAUserFile) {
  Board board(NumberedUsers(6, 2));
  // A text file whose first bytes could pass for a record: a pass's journal would never
  // name it.
  std::string notes = "Gwen Oakes ";
  while (notes.size() < 2 * kRecordBytes) notes += "keeps the board's notes here. ";
  WriteBytes(board.File("notes.txt"), notes);
  ASSERT_EQ(mkdir(board.File("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(board.File("sub/user.lst").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(board.File("link").c_str(), 0755), 0);
  ASSERT_EQ(symlink(board.File("notes.txt").c_str(), board.File("link/user.lst").c_str()), 0);
  ASSERT_EQ(mkdir(board.File("fifo").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(board.File("fifo/user.lst").c_str(), 0644), 0);
  const std::string journal = board.File("j.jnl");
  const std::string entries = "record 0 0 500 Gwen Oakes\nrecord 2 2 500 user 2\nended 0\n";
  const struct Case {
    std::string what;
    std::string user_file;  // as the header names it
    mode_t mode;
    bool to_nobody;  // the journal given to the account nobody
    std::string told;
  } cases[] = {
      {"a text file", board.File("notes.txt"), 0644, false,
       ": it names " + board.File("notes.txt") +
           ", not a user file (user.lst): nothing was put back"},
      {"a folder named user.lst", board.File("sub/user.lst"), 0644, false,
       ": it names " + board.File("sub/user.lst") +
           ", not a user file (user.lst): nothing was put back"},
      {"a link named user.lst", board.File("link/user.lst"), 0644, false,
       ": it names " + board.File("link/user.lst") +
           ", not a user file (user.lst): nothing was put back"},
      {"a FIFO named user.lst", board.File("fifo/user.lst"), 0644, false,
       ": it names " + board.File("fifo/user.lst") +
           ", not a user file (user.lst): nothing was put back"},
      {"a path with ESC", board.File("notes\033[2J.txt"), 0644, false,
       ": it names " + board.File("notes\\033[2J.txt") +
           ", not a user file (user.lst): nothing was put back"},
      {"writable by others", board.UserFilePath(), 0666, false,
       ": other accounts may write it (mode 0666): nothing was put back"},
      {"writable by its group", board.UserFilePath(), 0664, false,
       ": other accounts may write it (mode 0664): nothing was put back"},
      {"another account's", board.UserFilePath(), 0644, true,
       ": it belongs to nobody (65534), neither this account nor the owner of the user file it "
       "names: nothing was put back"},
  };
  for (const Case& c : cases) {
    if (c.to_nobody && geteuid() != 0) continue;  // only the superuser can give it away
    auto bytes = board.Original();
    testing_support::PutPoints(bytes, 2 * kRecordBytes, 500);
    WriteBytes(board.UserFilePath(), bytes);
    unlink(journal.c_str());
    WriteBytes(journal, JournalHeader(userfile::JournalField(c.user_file)) + entries);
    ASSERT_EQ(chmod(journal.c_str(), c.mode), 0);
    if (c.to_nobody) {
      ASSERT_EQ(chown(journal.c_str(), kNobody, kNobody), 0);
    }
    const auto undo = RunHeadless({"--undo", journal}, board.path());
    EXPECT_EQ(undo.status, 5) << c.what;
    EXPECT_TRUE(testing_support::IsReport(undo.out.substr(undo.out.find("Runtime")), 5))
        << c.what << ": " << undo.out;
    EXPECT_EQ(undo.err, "talquil: " + journal + c.told + "\n") << c.what;
    EXPECT_EQ(TextOf(ReadBytes(board.File("notes.txt"))), notes) << c.what;
    EXPECT_EQ(board.UserFile(), bytes) << c.what;
    // The same journal given back to this account, or to the user file's owner, and written
    // by it alone, is undone.
    if (c.user_file == board.UserFilePath()) {
      ASSERT_EQ(chmod(journal.c_str(), 0644), 0);
      if (c.to_nobody) {
        ASSERT_EQ(chown(board.UserFilePath().c_str(), kNobody, kNobody), 0);
        const auto owners = RunHeadless({"--undo", journal}, board.path());
        EXPECT_EQ(owners.status, 1) << c.what << ": " << owners.err;  // record 0 is Gwen's
        EXPECT_EQ(testing_support::LastLine(owners.out),
                  "1 of 2 balances put back, 0 already back; 1 kept, changed since")
            << c.what;
        ASSERT_EQ(chown(journal.c_str(), 0, 0), 0);
        ASSERT_EQ(chown(board.UserFilePath().c_str(), 0, 0), 0);
        WriteBytes(board.UserFilePath(), bytes);
      }
      const auto own = RunHeadless({"--undo", journal}, board.path());
      EXPECT_EQ(own.status, 1) << c.what << ": " << own.err;
      EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
    }
  }
}

// An undo started while its own pass still runs is refused with 33, and writes nothing; the
// pass ends as it would have. Once the pass has ended, the undo takes it back.
TEST(JournalTrustTest, AnUndoBesideItsRunningPassIsRefused) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 400; ++i) users.push_back({"user " + std::to_string(i), 7, {{kZ, 1}}});
  Board board(users);
  const std::string journal = board.File("j.jnl");
  PtySession pass({"--journal", journal, board.DataPath(), "Z", "500"}, board.path());
  ASSERT_TRUE(pass.WaitForText("user 40", 20000)) << pass.Dump();
  const auto undo = RunHeadless({"--undo", journal}, board.path());
  EXPECT_EQ(undo.status, 33);
  EXPECT_EQ(undo.err,
            "talquil: " + journal + ": the pass that keeps this journal is still running\n");
  EXPECT_TRUE(testing_support::IsReport(undo.out, 33)) << undo.out;
  const auto preview = RunHeadless({"--dry-run", "--undo", journal}, board.path());
  EXPECT_EQ(preview.status, 33) << "nor is it previewed: the journal is not whole yet";
  EXPECT_EQ(pass.WaitExit(60000).status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << "the undo wrote nothing";
  const auto after = RunHeadless({"--undo", journal}, board.path());
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A damaged journal is read a line at a time and refused at its first bad line, so that 40 MiB
// of blank lines cost no memory to speak of: 106 in a 256 MiB address space, not 8.
TEST(JournalTrustTest, AHugeDamagedJournalIsRefusedInLittleMemory) {
#ifdef TALQUIL_SANITIZED
  GTEST_SKIP() << "a sanitized program does not start in a small address space";
#endif
  Board board(NumberedUsers(4, 2));
  const std::string journal = board.File("j.jnl");
  for (const std::string& body :
       {std::string(std::size_t{40} << 20, '\n'), std::string(std::size_t{40} << 20, 'x')}) {
    WriteBytes(journal, JournalHeader(board.UserFilePath()) + body);
    StartOptions options;
    options.address_space_limit = 256L << 20;
    const auto undo = RunHeadless({"--undo", journal}, board.path(), {}, -1, 60000, options);
    EXPECT_EQ(undo.status, 106) << undo.err;
    EXPECT_EQ(undo.err, "talquil: " + journal +
                            ": line 6 does not read back as a journal's line: nothing was put "
                            "back\n");
    EXPECT_EQ(board.UserFile(), board.Original());
  }
}

// A small file system of its own, mounted for the test (the superuser only), taken away at
// the end.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& at) : at_(at) {
    mkdir(at.c_str(), 0755);
    mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};

// A program started with its told lines held back: standard error is a full pipe, so that
// the first line it tells waits until the test reads it, and what the test does meanwhile
// comes between a failure and what the program does after telling it.
class HeldTelling {
 public:
  /// Starts `argv` (the program first) with standard input and output on /dev/null; where
  /// `ready` is given, only once it has been called with the program's process number (which
  /// the journal's header holds), so that what the program reads may be made to suit it.
  explicit HeldTelling(const std::vector<std::string>& argv,
                       const std::function<void(pid_t)>& ready = nullptr) {
    int err[2];
    if (pipe(err) != 0) return;
    int gate[2];
    if (pipe(gate) != 0) return;
    fcntl(err[1], F_SETFL, O_NONBLOCK);
    const std::string fill(4096, 'e');
    while (write(err[1], fill.data(), fill.size()) > 0) {
    }
    fcntl(err[1], F_SETFL, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Waits for the gate to close.
      close(gate[1]);
      char go = 0;
      while (read(gate[0], &go, 1) < 0 && errno == EINTR) {
      }
      close(gate[0]);
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err[1], 2);
      execv(args[0], args.data());
      _exit(127);
    }
    close(gate[0]);
    close(err[1]);
    err_ = err[0];
    if (ready) ready(pid_);
    close(gate[1]);
  }
  /// Reads all it tells, the held lines first, and waits for it: its exit status, or -1.
  int Finish(std::string& told) {
    char block[8192];
    for (ssize_t n; (n = read(err_, block, sizeof block)) > 0;) told.append(block, n);
    close(err_);
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
};

// Waits until the file `name` has grown to `size` bytes, up to 30 s: its size then.
off_t WaitForSize(const std::string& name, off_t size) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  struct stat st {};
  while ((stat(name.c_str(), &st) != 0 || st.st_size < size) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return st.st_size;
}

// Flagged users (7 points, to get 500) whose journal lines fill exactly `room` bytes, and
// three more after them: the first of those starts its line where the room ends.
std::vector<FixtureUser> UsersFilling(std::size_t room) {
  const auto line = [](int record, std::size_t name) {
    return ("record " + std::to_string(record) + " 7 500 " + std::string(name, 'a') + "\n").size();
  };
  constexpr std::size_t kLongestName = 30;
  std::vector<FixtureUser> users;
  for (int record = 0; room > 0; ++record) {
    const std::size_t fixed = line(record, 0);
    std::size_t name = kLongestName;
    if (fixed + name >= room) {
      name = room - fixed;  // the last whole line ends the room
    } else if (room - fixed - name < line(record + 1, 1)) {
      name = room - fixed - line(record + 1, 1);  // leaves the room for one more line
    }
    users.push_back({std::string(name, 'a'), 7, {{kZ, 1}}});
    room -= fixed + name;
  }
  for (int i = 0; i < 3; ++i) users.push_back({"after the room", 7, {{kZ, 1}}});
  return users;
}

// A full disk that cuts a record's line of the journal short, and has room again before the
// pass writes its last line (it empties while the pass tells of the failure on a standard
// error nobody reads yet): the last line stands on a line of its own, after the cut one, and
// the undo puts back every record the pass rewrote. The line is cut where the page ends, and,
// with names that make a line start at the page's last byte, right after its first byte: the
// journal's last line but one is the single letter "r", which the pass marks as cut too.
TEST(JournalTrustTest, AJournalCutByAFullDiskThatEmptiesAgainIsUndone) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser mounts a small disk";
  const struct {
    const char* what;
    bool one_byte;  // the line cut right after its first byte
  } cases[] = {{"a line cut where the page ends", false}, {"a line cut after one byte", true}};
  for (const auto& c : cases) {
    std::vector<FixtureUser> users;
    for (int i = 0; i < 400; ++i) users.push_back({"user " + std::to_string(i), 7, {{kZ, 1}}});
    Board board(users);
    SmallDisk disk(board.File("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "no file system can be mounted here";
    const std::string journal = board.File("disk/j.jnl");
    std::vector<std::uint8_t> original = board.Original();
    std::function<void(pid_t)> ready;
    std::size_t whole_lines = 0;
    if (c.one_byte) {
      // The header a pass writes, learnt from one that kept its journal beside the board; the
      // real pass's differs from it only in its process number.
      const auto probe =
          RunHeadless({"--journal", board.File("probe.jnl"), board.DataPath(), "Z", "500"}, "/");
      ASSERT_EQ(probe.status, 0) << probe.err;
      const std::string probed = TextOf(ReadBytes(board.File("probe.jnl")));
      const std::size_t header = probed.find("\nrecord ") + 1;
      const std::size_t number = probed.find("\nprocess ") + 9;
      ASSERT_LT(number, header) << probed.substr(0, header);
      const std::size_t digits = probed.find(' ', number) - number;
      ready = [&, header, digits](pid_t pid) {
        // The whole lines fill the page but for its last byte.
        users = UsersFilling(4095 - (header - digits + std::to_string(pid).size()));
        whole_lines = users.size() - 3;
        original = testing_support::UserFileBytes(users);
        WriteBytes(board.UserFilePath(), original);
      };
    }
    // Three of its four pages taken: one page, 4096 bytes, is left for the journal.
    WriteBytes(board.File("disk/filler"), std::string(12288, 'f'));
    HeldTelling pass(
        {testing_support::TalquilPath(), "--journal", journal, board.DataPath(), "Z", "500"},
        ready);
    // The journal has filled its page and the pass waits to tell why.
    EXPECT_EQ(WaitForSize(journal, 4096), 4096) << c.what;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    unlink(board.File("disk/filler").c_str());
    std::string told;
    EXPECT_EQ(pass.Finish(told), 101) << c.what;
    EXPECT_NE(told.find("talquil: " + journal + ": No space left on device"), std::string::npos)
        << c.what << ": " << told.substr(told.find("talquil"));
    const std::string text = TextOf(ReadBytes(journal));
    EXPECT_TRUE(text.ends_with("\nended 101\n")) << c.what << ": " << text.substr(text.size() - 80);
    // The cut line stands alone on its line, just before the last one.
    const std::size_t last = text.rfind("\nended 101\n");
    const std::size_t cut = text.rfind('\n', last - 1);
    const std::string cut_line = text.substr(cut + 1, last - cut - 1);
    if (c.one_byte) {
      EXPECT_EQ(cut_line, "r") << c.what << ": " << text.substr(cut);
      EXPECT_EQ(cut + 1, 4095u) << c.what;
    } else {
      EXPECT_TRUE(cut_line.starts_with("rec")) << c.what << ": " << text.substr(cut);
    }
    EXPECT_NE(board.UserFile(), original)
        << c.what << ": the pass rewrote the records before the cut";
    const auto undo = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(undo.status, 0) << c.what << ": " << undo.err;
    if (c.one_byte) {
      const std::string n = std::to_string(whole_lines);
      EXPECT_EQ(testing_support::LastLine(undo.out),
                n + " of " + n + " balances put back, 0 already back")
          << c.what;
    }
    EXPECT_EQ(board.UserFile(), original) << c.what;
  }
}

// A full disk that cuts a record's line short and refuses the line end after it, and has room
// again for the last line: the last line is left unwritten, not glued to the cut one, and the
// journal reads as a killed pass's, whose undo puts back every record the pass rewrote.
TEST(JournalTrustTest, AJournalWhoseCutLineCannotBeEndedIsLeftWithoutItsLastLine) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser mounts a small disk";
  if (!testing_support::HaveStrace()) GTEST_SKIP() << "strace refuses the line end";
  if (!testing_support::kOnlyTheJournalIsWritten) GTEST_SKIP() << testing_support::kOthersWrite;
  std::vector<FixtureUser> users;
  for (int i = 0; i < 400; ++i) users.push_back({"user " + std::to_string(i), 7, {{kZ, 1}}});
  Board board(users);
  SmallDisk disk(board.File("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "no file system can be mounted here";
  const std::string journal = board.File("disk/j.jnl");
  const std::string log = board.File("calls");
  const auto pass = [&](const std::vector<std::string>& strace_args) {
    unlink(journal.c_str());
    WriteBytes(board.UserFilePath(), board.Original());
    // Three of its four pages taken: one page, 4096 bytes, is left for the journal.
    WriteBytes(board.File("disk/filler"), std::string(12288, 'f'));
    std::vector<std::string> argv = {"/usr/bin/strace"};
    argv.insert(argv.end(), strace_args.begin(), strace_args.end());
    argv.insert(argv.end(), {testing_support::TalquilPath(), "--journal", journal, board.DataPath(),
                             "Z", "500"});
    return HeldTelling(argv);
  };
  // Left full, the disk cuts a record's line and refuses each write after it: the first
  // refused write is the rest of the cut line, the next one its line end.
  {
    HeldTelling full = pass({"-y", "-o", log, "-e", "trace=write"});
    std::string told;
    ASSERT_EQ(full.Finish(told), 101) << told;
  }
  int line_end = 0;
  const std::vector<std::string> calls = testing_support::LogLines(log);
  const std::vector<int> writes = testing_support::JournalWrites(calls, journal);
  for (std::size_t n = 0; n + 1 < writes.size() && line_end == 0; ++n) {
    if (calls[writes[n] - 1].find("ENOSPC") != std::string::npos) line_end = writes[n + 1];
  }
  ASSERT_NE(line_end, 0) << "the disk never filled";
  // Again, the line end refused and the disk given room while the pass tells of the failure.
  HeldTelling held = pass({"-o", "/dev/null", "-e", "trace=write", "-e",
                           "inject=write:error=ENOSPC:when=" + std::to_string(line_end)});
  EXPECT_EQ(WaitForSize(journal, 4096), 4096);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  unlink(board.File("disk/filler").c_str());
  std::string told;
  EXPECT_EQ(held.Finish(told), 101) << told;
  const std::string text = TextOf(ReadBytes(journal));
  EXPECT_EQ(text.size(), 4096u);
  EXPECT_EQ(text.find("ended"), std::string::npos) << text.substr(text.size() - 80);
  EXPECT_NE(board.UserFile(), board.Original()) << "the pass rewrote the records before the cut";
  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A full disk that cuts a record's line short, and has room again while the pass tells of it:
// a kill at either of the journal's writes after the refused one (a crash there as well)
// leaves a journal the undo reads and undoes, never the cut line ended without a last line
// after it, which would read as damage.
TEST(JournalTrustTest, AKillAfterACutLineLeavesAJournalThatIsUndone) {
  if (geteuid() != 0 || !testing_support::HaveStrace()) {
    GTEST_SKIP() << "the superuser mounts a small disk, and strace kills the pass";
  }
  if (!testing_support::kOnlyTheJournalIsWritten) GTEST_SKIP() << testing_support::kOthersWrite;
  // Far more lines than the page left for the journal holds.
  Board board(testing_support::NumberedUsers(400, 1));
  SmallDisk disk(board.File("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "no file system can be mounted here";
  const std::string journal = board.File("disk/j.jnl");
  const std::string log = board.File("calls");
  const auto pass = [&](const std::string& inject) {
    unlink(journal.c_str());
    WriteBytes(board.UserFilePath(), board.Original());
    // Three of its four pages taken: one page, 4096 bytes, is left for the journal.
    WriteBytes(board.File("disk/filler"), std::string(12288, 'f'));
    std::vector<std::string> argv = {"/usr/bin/strace", "-y", "-o", log, "-e", "trace=write"};
    if (!inject.empty()) argv.insert(argv.end(), {"-e", inject});
    argv.insert(argv.end(), {testing_support::TalquilPath(), "--journal", journal, board.DataPath(),
                             "Z", "500"});
    return HeldTelling(argv);
  };
  {
    HeldTelling full = pass("");
    std::string told;
    ASSERT_EQ(full.Finish(told), 101) << told;
  }
  // The journal's writes among all the pass's, and the first refused one among them.
  const std::vector<std::string> calls = testing_support::LogLines(log);
  const std::vector<int> writes = testing_support::JournalWrites(calls, journal);
  std::size_t refused = writes.size();
  for (std::size_t n = 0; n < writes.size() && refused == writes.size(); ++n) {
    if (calls[writes[n] - 1].find("ENOSPC") != std::string::npos) refused = n;
  }
  ASSERT_LT(refused, writes.size()) << "the disk never filled";
  for (const int after : {1, 2}) {
    const int at = writes[refused] + after;
    HeldTelling held = pass("inject=write:signal=SIGKILL:when=" + std::to_string(at));
    EXPECT_EQ(WaitForSize(journal, 4096), 4096);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    unlink(board.File("disk/filler").c_str());
    std::string told;
    (void)held.Finish(told);
    const auto undo = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(undo.status, 0) << "killed at the pass's write " << at << ": " << undo.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << at;
  }
}

// A pass that ends before it rewrote any record leaves no journal: it holds nothing to put
// back, and the pass tried again may use its name. One whose header cannot be written (a
// full disk) is removed at once; the retry once there is room is not refused with 80.
TEST(JournalTrustTest, APassThatTouchedNothingLeavesNoJournal) {
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const auto missing = RunHeadless({"--journal", journal, board.File("none/"), "Z", "500"}, "/");
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(access(journal.c_str(), F_OK), 0) << "no journal of a pass that found no user file";
  if (testing_support::HaveStrace() && testing_support::kOnlyTheJournalIsWritten) {
    // The header is the pass's first write.
    const auto no_room = testing_support::UnderStrace(
        {"--journal", journal, board.DataPath(), "Z", "500"}, "/",
        {"-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=1"});
    EXPECT_EQ(no_room.status, 101);
    EXPECT_EQ(no_room.err, "talquil: " + journal +
                               ": the journal's header could not be written: No space left on "
                               "device; no record was touched\n");
    EXPECT_NE(access(journal.c_str(), F_OK), 0) << "no empty journal left";
    EXPECT_EQ(board.UserFile(), board.Original());
  }
  const auto retry = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/");
  EXPECT_EQ(retry.status, 0) << retry.err;
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("ended 0\n"));
}

// A journal that cannot keep its promise that the pass can be taken back is a failure of the
// pass, told with the journal's name: its folder that cannot be synced stops the pass before
// any record, and leaves no journal; a full disk on its last line after a pass that went
// through ends with the failure's status, the records rewritten, and the journal still takes
// the pass back.
TEST(JournalTrustTest, AJournalThatCannotKeepItsPromiseIsAFailure) {
  if (!testing_support::HaveStrace()) GTEST_SKIP() << "strace refuses the calls";
  Board board(NumberedUsers(6, 2));
  const testing_support::TempDir journals;
  const std::string journal = journals.File("j.jnl");
  const struct {
    const char* what;
    std::vector<std::string> strace_args;
    int status;
    std::string told;
    bool rewritten;
    bool counts_the_writes = false;  // the fault is aimed at the journal by the pass's writes
  } cases[] = {
      {"the folder's sync fails",
       {"-o", "/dev/null", "-P", journals.path(), "-e", "trace=fsync", "-e",
        "inject=fsync:error=EIO"},
       162,
       ": the journal's folder could not be synced, so its name might not outlast a power cut: "
       "Input/output error; no record was touched",
       false},
      // The header's write, the three records' lines, then the last line: the pass's first
      // five writes.
      {"a full disk on the last line",
       {"-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=5"},
       101,
       ": the journal's last line could not be written: No space left on device; the records "
       "stay rewritten, and --undo takes them back as a killed pass's",
       true,
       true},
  };
  for (const auto& c : cases) {
    if (c.counts_the_writes && !testing_support::kOnlyTheJournalIsWritten) continue;
    WriteBytes(board.UserFilePath(), board.Original());
    unlink(journal.c_str());
    const auto pass = testing_support::UnderStrace(
        {"--journal", journal, board.DataPath(), "Z", "500"}, "/", c.strace_args);
    EXPECT_EQ(pass.status, c.status) << c.what;
    EXPECT_EQ(pass.err, "talquil: " + journal + c.told + "\n") << c.what;
    const std::size_t report = pass.out.find("Runtime");
    EXPECT_TRUE(report != std::string::npos &&
                testing_support::IsReport(pass.out.substr(report), c.status))
        << c.what << ": " << pass.out;
    if (!c.rewritten) {
      EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
      EXPECT_NE(access(journal.c_str(), F_OK), 0) << c.what << ": no journal left";
      continue;
    }
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << c.what;
    const std::string text = TextOf(ReadBytes(journal));
    EXPECT_EQ(text.find("ended"), std::string::npos) << c.what << ": " << text;
    const auto undo = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(undo.status, 0) << c.what << ": " << undo.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
  }
}

// The journal's folder is synced once, after its header and before the first record is
// rewritten, so that its name outlasts a power cut.
TEST(JournalTrustTest, TheJournalsFolderIsSyncedBeforeTheFirstRewrite) {
  if (!testing_support::HaveStrace()) GTEST_SKIP() << "strace shows the calls";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  const auto pass =
      testing_support::UnderStrace({"--journal", journal, board.DataPath(), "Z", "500"}, "/",
                                   {"-y", "-o", log, "-e", "trace=pwrite64,fsync,fdatasync,write"});
  ASSERT_EQ(pass.status, 0) << pass.err;
  std::vector<std::string> calls;
  for (const std::string& line : testing_support::LogLines(log)) {
    if (line.starts_with("fsync(") && line.find("<" + board.path() + ">") != std::string::npos) {
      calls.push_back("sync folder");
    } else if (line.starts_with("write(") && testing_support::OnJournal(line, journal) &&
               line.find("talquil journal 1") != std::string::npos) {
      calls.push_back("header");
    } else if (line.starts_with("pwrite64(") && line.find("user.lst>") != std::string::npos) {
      if (calls.empty() || calls.back() != "rewrites") calls.push_back("rewrites");
    }
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"header", "sync folder", "rewrites"}));
}

// An undo that meets a partial record at the end of the user file says what it put back
// before the report; a preview or an undo whose standard output was closed ends with 6 and
// says so, as --help does.
TEST(JournalTrustTest, TheUndoSumsUpAtEveryEndingAndAClosedOutputIsAFailure) {
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  auto bytes = board.UserFile();
  bytes.resize(bytes.size() - 5);
  WriteBytes(board.UserFilePath(), bytes);
  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 100);
  EXPECT_NE(undo.out.find("\n3 of 3 balances put back, 0 already back\nRuntime error 100"),
            std::string::npos)
      << undo.out;

  WriteBytes(board.UserFilePath(), board.Original());
  StartOptions closed;
  closed.closed = {1};
  for (const auto& args :
       {std::vector<std::string>{"-n", board.DataPath(), "Z", "500"},
        std::vector<std::string>{"--undo", journal}, std::vector<std::string>{"--help"}}) {
    const auto result = RunHeadless(args, "/", {}, -1, 60000, closed);
    EXPECT_EQ(result.status, 6) << args[0];
    const std::string after = args[0] == "--undo" ? ": nothing was put back" : "";
    EXPECT_EQ(result.err, "talquil: standard output: Bad file descriptor" + after + "\n")
        << args[0];
  }
}

}  // namespace
