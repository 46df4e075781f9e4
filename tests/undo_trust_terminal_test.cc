// Who may read a journal and who may take its pass back: a journal gets its user file's
// readers and no writers, so that the account that made it can always undo it, and the
// board's account can undo a pass the superuser ran; the undo decides on the file it writes,
// before it reads what another account wrote, and by whether the pass has ended, not by who
// holds a lock.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <ios>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/strace.h"
#include "support/temp_dir.h"
#include "support/texts.h"
#include "support/user_fixture.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::kZ;
using testing_support::NumberedUsers;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::StartOptions;
using testing_support::WriteBytes;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string Octal(mode_t mode) {
  std::ostringstream text;
  text << std::oct << std::setw(4) << std::setfill('0') << mode;
  return text.str();
}

struct stat StatOf(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(stat(name.c_str(), &st), 0) << name;
  return st;
}

// A journal gets its user file's read bits and group, narrowed by the umask, never a write bit
// for its group or others: the account that made it undoes it beside a user file of any mode
// under any umask, byte for byte.
TEST(JournalOwnerTest, AJournalHasItsUserFilesReadersAndItsOwnUndoTakesItBack) {
  // The superuser gives the user file a group it is no member of, so that the journal's group
  // shows where it came from.
  const gid_t group = geteuid() == 0 ? kNogroup : getegid();
  const mode_t old_umask = umask(022);
  for (const mode_t mask : {022, 002, 000}) {
    for (const mode_t users : {0600, 0640, 0660, 0664, 0666}) {
      Board board(NumberedUsers(6, 2));
      ASSERT_EQ(chown(board.UserFilePath().c_str(), geteuid(), group), 0);
      ASSERT_EQ(chmod(board.UserFilePath().c_str(), users), 0);
      const std::string journal = board.File("j.jnl");
      umask(mask);
      const auto pass = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/");
      const auto undo = RunHeadless({"--undo", journal}, "/");
      umask(022);
      const std::string what = "user file " + Octal(users) + ", umask " + Octal(mask);
      ASSERT_EQ(pass.status, 0) << what << ": " << pass.err;
      const struct stat st = StatOf(journal);
      EXPECT_EQ(st.st_mode & 07777, (0600U | (users & 0044U)) & ~mask) << what;
      EXPECT_EQ(st.st_gid, group) << what;
      EXPECT_EQ(st.st_uid, geteuid()) << what;
      EXPECT_EQ(undo.status, 0) << what << ": " << undo.err;
      EXPECT_EQ(board.UserFile(), board.Original()) << what;
    }
  }
  umask(old_umask);
}

// The superuser's pass on a board of another account's leaves a journal of that account's,
// with the user file's group and readers, and that account's undo takes the pass back.
TEST(JournalOwnerTest, ARootPassOnAnotherAccountsBoardIsThatAccountsToTakeBack) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser runs a pass on another's board";
  Board board(NumberedUsers(6, 2));
  ASSERT_EQ(chmod(board.path().c_str(), 0755), 0);
  ASSERT_EQ(chown(board.path().c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chown(board.UserFilePath().c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(board.UserFilePath().c_str(), 0640), 0);
  const std::string journal = board.File("j.jnl");
  const mode_t old_umask = umask(022);
  const auto pass = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/");
  umask(old_umask);
  ASSERT_EQ(pass.status, 0) << pass.err;
  const struct stat st = StatOf(journal);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNogroup);
  EXPECT_EQ(st.st_mode & 07777, 0640U);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  StartOptions as_the_board;
  as_the_board.as_nobody = true;
  const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 60000, as_the_board);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.err, "");
  EXPECT_EQ(board.UserFile(), board.Original());
}

// An account that is no member of the user file's group cannot give the journal that group:
// the journal then keeps its own group from reading it, and its owner still undoes it.
TEST(JournalOwnerTest, AJournalWhoseGroupCannotBeGivenIsKeptFromItsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "the superuser makes a user file of a group not nobody's";
  Board board(NumberedUsers(6, 2));
  ASSERT_EQ(chmod(board.path().c_str(), 0777), 0);
  ASSERT_EQ(chown(board.UserFilePath().c_str(), kNobody, 0), 0);
  ASSERT_EQ(chmod(board.UserFilePath().c_str(), 0664), 0);
  const std::string journal = board.File("j.jnl");
  StartOptions as_nobody;
  as_nobody.as_nobody = true;
  const mode_t old_umask = umask(002);
  const auto pass = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/", {}, -1,
                                60000, as_nobody);
  umask(old_umask);
  ASSERT_EQ(pass.status, 0) << pass.err;
  const struct stat st = StatOf(journal);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNogroup) << "nobody is no member of the user file's group";
  EXPECT_EQ(st.st_mode & 07777, 0604U) << "its own group may not read it";
  const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 60000, as_nobody);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A umask that takes its owner's bits would leave a journal its owner cannot read, which no
// undo of its could take back: the journal keeps reading and writing for its owner under any
// umask, and an account that is not the superuser undoes it byte for byte.
TEST(JournalOwnerTest, AJournalIsItsOwnersToReadUnderAnyUmask) {
  for (const mode_t mask : {0277, 0477, 0777}) {
    Board board(NumberedUsers(6, 2));
    StartOptions as_an_account;
    as_an_account.as_nobody = true;
    if (geteuid() == 0) {
      ASSERT_EQ(chmod(board.path().c_str(), 0777), 0);
      ASSERT_EQ(chown(board.UserFilePath().c_str(), kNobody, kNogroup), 0);
    }
    ASSERT_EQ(chmod(board.UserFilePath().c_str(), 0644), 0);
    const std::string journal = board.File("j.jnl");
    const mode_t old_umask = umask(mask);
    const auto pass = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/", {}, -1,
                                  60000, as_an_account);
    const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 60000, as_an_account);
    umask(old_umask);
    const std::string what = "umask " + Octal(mask);
    ASSERT_EQ(pass.status, 0) << what << ": " << pass.err;
    EXPECT_EQ(StatOf(journal).st_mode & 07777, 0600U) << what;
    EXPECT_EQ(undo.status, 0) << what << ": " << undo.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << what;
  }
}

// A folder deeper than the system's longest path, made and removed a step at a time from the
// test's own working folder, which it is while it lives.
class DeepFolder {
 public:
  explicit DeepFolder(const std::string& at) {
    EXPECT_EQ(getcwd(was_, sizeof was_), was_);
    EXPECT_EQ(chdir(at.c_str()), 0);
    const std::string part(200, 'd');
    for (int i = 0; i < 24; ++i) {
      EXPECT_EQ(mkdir(part.c_str(), 0755), 0);
      EXPECT_EQ(chdir(part.c_str()), 0);
      ++depth_;
    }
  }
  ~DeepFolder() {
    unlink("user.lst");
    unlink("j.jnl");
    for (; depth_ > 0; --depth_) {
      (void)chdir("..");
      rmdir(std::string(200, 'd').c_str());
    }
    (void)chdir(was_);
  }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

 private:
  char was_[4096] = {};
  int depth_ = 0;
};

// Where the user file's full path cannot be had, a journal could only name it from the
// current folder, and an undo run from another board's folder would rewrite that board's
// user file: the pass is refused before its first record, and keeps no journal.
TEST(JournalOwnerTest, APassWhoseUserFileHasNoFullPathIsRefused) {
  Board board(NumberedUsers(6, 2));
  DeepFolder deep(board.path());
  testing_support::WriteBytes("user.lst", board.Original());
  const auto pass = RunHeadless({"--journal", "j.jnl", "./", "Z", "500"}, ".");
  EXPECT_EQ(pass.status, 3);
  EXPECT_EQ(pass.err,
            "talquil: ./user.lst: its full path cannot be had (File name too long), so no "
            "journal can name it: no record was touched\n");
  EXPECT_TRUE(testing_support::IsReport(pass.out.substr(pass.out.find("Runtime")), 3)) << pass.out;
  EXPECT_NE(access("j.jnl", F_OK), 0) << "no journal is kept";
  EXPECT_EQ(testing_support::ReadBytes("user.lst"), board.Original());
  // Without a journal the pass needs no full path.
  EXPECT_EQ(RunHeadless({"./", "Z", "500"}, ".").status, 0);
}

// Whether a process holds `name` open now.
bool HeldOpen(const std::string& name) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return false;
  bool held = false;
  while (const dirent* process = readdir(processes)) {
    const std::string fds = std::string("/proc/") + process->d_name + "/fd";
    DIR* open_files = opendir(fds.c_str());
    if (open_files == nullptr) continue;
    while (const dirent* fd = readdir(open_files)) {
      char target[4096] = {};
      const std::string link = fds + "/" + fd->d_name;
      if (readlink(link.c_str(), target, sizeof target - 1) > 0 && name == target) held = true;
    }
    closedir(open_files);
  }
  closedir(processes);
  return held;
}

// The pass names its user file in the journal by the full path of its name, had after the
// open: where another file was put in the user file's place between the two, the journal
// would name a file the pass never wrote, and its undo would write there. The pass is refused
// before its first record and keeps no journal.
TEST(JournalOwnerTest, APassWhoseUserFileIsSwappedAsItBeginsKeepsNoJournal) {
  if (!testing_support::HaveStrace()) GTEST_SKIP() << "strace holds the pass after its open";
  Board board(NumberedUsers(6, 2));
  ASSERT_EQ(mkdir(board.File("other").c_str(), 0755), 0);
  WriteBytes(board.File("other/user.lst"), board.Original());
  const std::string journal = board.File("j.jnl");
  // Once the pass holds its user file open, another takes its name.
  std::atomic<bool> ended = false;
  std::thread swapper([&] {
    while (!HeldOpen(board.UserFilePath())) {
      if (ended) return;
      usleep(1000);
    }
    EXPECT_EQ(rename(board.UserFilePath().c_str(), board.File("moved.lst").c_str()), 0);
    EXPECT_EQ(symlink("other/user.lst", board.UserFilePath().c_str()), 0);
  });
  const auto pass = testing_support::UnderStrace(
      {"--journal", journal, board.DataPath(), "Z", "500"}, "/",
      {"-o", "/dev/null", "-P", board.UserFilePath(), "-e", "trace=openat", "-e",
       "inject=openat:delay_exit=3000000:when=1"});
  ended = true;
  swapper.join();
  EXPECT_EQ(pass.status, 5) << pass.err;
  EXPECT_EQ(pass.err, "talquil: " + board.UserFilePath() +
                          ": another file was put in its place as the pass began, so no journal "
                          "can name it: no record was touched\n");
  EXPECT_NE(access(journal.c_str(), F_OK), 0) << "no journal is kept";
  EXPECT_EQ(ReadBytes(board.File("moved.lst")), board.Original());
  EXPECT_EQ(ReadBytes(board.File("other/user.lst")), board.Original());
}

// A journal that names its user file from the current folder (as one could where the full
// path could not be had) is refused: run from another board's folder, it would rewrite that
// board's user file.
TEST(JournalOwnerTest, AJournalThatNamesNoFullPathIsNotUndone) {
  Board board(NumberedUsers(6, 2));
  testing_support::WriteBytes(board.UserFilePath(), board.AfterPass(kZ, 500));
  const std::string journal = board.File("j.jnl");
  testing_support::WriteBytes(journal,
                              "talquil journal 1\nuser file user.lst\nflag Z\npoints 500\nstarted "
                              "2026-12-25T17:40:00Z\nrecord 0 0 500 user 0\nended 0\n");
  const auto undo = RunHeadless({"--undo", journal}, board.path());
  EXPECT_EQ(undo.status, 5);
  EXPECT_EQ(undo.err,
            "talquil: " + journal +
                ": it names user.lst, not a user file's full path: nothing was put back\n");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
}

std::string Header(const std::string& user_file, const std::string& process = {},
                   const std::string& started = "2026-12-25T17:40:00Z") {
  return "talquil journal 1\nuser file " + user_file + "\nflag Z\npoints 500\nstarted " + started +
         "\n" + process;
}

// The journal of a pass over NumberedUsers(6, 2) that granted 500 to flag Z, as the pass
// writes it, for `user_file`; `ended` its last line, or "" for none.
std::string JournalOf(const std::string& user_file, const std::string& process,
                      const std::string& ended = "ended 0\n",
                      const std::string& started = "2026-12-25T17:40:00Z") {
  return Header(user_file, process, started) +
         "record 0 0 500 user 0\nrecord 2 2 500 user 2\nrecord 4 4 500 user 4\n" + ended;
}

// The sum of what the read calls in strace's log `log` returned.
long BytesRead(const std::string& log) {
  long total = 0;
  for (const std::string& line : testing_support::LogLines(log)) {
    const std::size_t equals = line.rfind(" = ");
    if (line.starts_with("read(") && equals != std::string::npos) {
      total += std::stol(line.substr(equals + 3));
    }
  }
  return total;
}

// Another account's journal tells the undo nothing until the user file it names says whose
// word it is: one of 40 MiB of good record lines is refused with 5 in an address space of
// 64 MiB, having read its header and not a byte more.
TEST(UndoTrustTest, AnotherAccountsHugeJournalIsRefusedHavingReadOnlyItsHeader) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser gives a journal to another account";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const std::string header = Header(board.UserFilePath(), "process 4242 elsewhere\n");
  std::string text = header;
  text.reserve((std::size_t{41} << 20));
  for (long n = 0; text.size() < (std::size_t{40} << 20); ++n) {
    text += "record " + std::to_string(n) + " 0 500 user " + std::to_string(n) + "\n";
  }
  WriteBytes(journal, text + "ended 0\n");
  ASSERT_EQ(chown(journal.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(journal.c_str(), 0644), 0);
  const std::string told = "talquil: " + journal +
                           ": it belongs to nobody (65534), neither this account nor the owner "
                           "of the user file it names: nothing was put back\n";
#ifndef TALQUIL_SANITIZED
  StartOptions small;
  small.address_space_limit = 64L << 20;
  const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 60000, small);
  EXPECT_EQ(undo.status, 5) << undo.err;
  EXPECT_EQ(undo.err, told);
#endif
  if (testing_support::HaveStrace()) {
    const std::string log = board.File("calls");
    const auto traced = testing_support::UnderStrace(
        {"--undo", journal}, "/", {"-o", log, "-P", journal, "-e", "trace=read"});
    EXPECT_EQ(traced.status, 5);
    EXPECT_EQ(traced.err, told);
    EXPECT_EQ(BytesRead(log), static_cast<long>(header.size())) << "no byte after the header";
  }
  EXPECT_EQ(board.UserFile(), board.Original());
}

// Another account's pipe, whose writer holds it open and writes nothing, would hold the undo
// on its first byte for ever: it is refused at once, before a byte is read, and the user file
// it would have named is never opened.
TEST(UndoTrustTest, AnotherAccountsPipeIsRefusedBeforeItIsRead) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser gives a pipe to another account";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0);
  ASSERT_EQ(chown(journal.c_str(), kNobody, kNogroup), 0);
  // The writer's end, open for as long as the undo runs, with nothing written into it.
  const int writer = open(journal.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 20000);
  close(writer);
  EXPECT_EQ(undo.status, 5) << undo.err;
  EXPECT_EQ(undo.err, "talquil: " + journal +
                          ": it belongs to nobody (65534), and is not a file: no pass wrote it: "
                          "nothing was put back\n");
  EXPECT_EQ(board.UserFile(), board.Original());
}

// An account's name comes from the system's list of accounts, which its owner may fill with
// any bytes: it is shown escaped, as every outside text is.
TEST(UndoTrustTest, AnAccountsNameIsShownEscaped) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "only the superuser shows the program a list of accounts of its own";
  }
  Board board(NumberedUsers(6, 2));
  const std::string accounts = board.File("passwd");
  WriteBytes(accounts, std::string("root:x:0:0::/root:/bin/sh\n") +
                           "\x1b]0;owned\x07\x1b[2J:x:4242:4242::/:/bin/sh\n");
  const std::string journal = board.File("j.jnl");
  WriteBytes(journal, JournalOf(board.UserFilePath(), ""));
  ASSERT_EQ(chown(journal.c_str(), 4242, 4242), 0);
  ASSERT_EQ(chmod(journal.c_str(), 0644), 0);
  StartOptions own_list;
  own_list.launcher = "/usr/bin/unshare";
  own_list.launcher_args = {"-m", "/bin/sh", "-c",
                            "mount --bind " + accounts + " /etc/passwd && exec \"$0\" \"$@\""};
  const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 60000, own_list);
  if (undo.status == 1000 + SIGKILL || undo.err.find("mount") != std::string::npos) {
    GTEST_SKIP() << "no mount namespace here: " << undo.err;
  }
  EXPECT_EQ(undo.status, 5);
  EXPECT_EQ(undo.err, "talquil: " + journal +
                          ": it belongs to \\033]0;owned\\a\\033[2J (4242), neither this account "
                          "nor the owner of the user file it names: nothing was put back\n");
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A journal with its last line belongs to no running pass, whoever holds it locked: a reader's
// flock -x stops neither its undo nor its preview.
TEST(UndoTrustTest, AReadersLockOnAnEndedJournalDoesNotStopItsUndo) {
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  const int reader = open(journal.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(flock(reader, LOCK_EX | LOCK_NB), 0);
  const auto preview = RunHeadless({"--dry-run", "--undo", journal}, "/");
  EXPECT_EQ(preview.status, 0) << preview.err;
  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(board.UserFile(), board.Original());
  close(reader);
}

// The time now, as a journal's start is written.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A journal without its last line is undone only once its pass is known to have ended: its
// mark let go and, where it names its process, that process gone from this machine (a
// process of its number that started after the pass is another). One that names no process
// (written before journals did) is judged by its mark alone.
TEST(UndoTrustTest, AJournalWithoutItsEndIsUndoneOnlyOnceItsPassIsGone) {
  // A process that ran and has ended, whose number no other has taken yet.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  // One that has ended, but that its parent has not yet heard of: it keeps its number.
  const pid_t unheard = fork();
  if (unheard == 0) _exit(0);
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(unheard), &ended, WEXITED | WNOWAIT), 0);
  char machine[256] = {};
  ASSERT_EQ(gethostname(machine, sizeof machine - 1), 0);
  const std::string here(machine);
  const std::string running = "the pass that keeps this journal is still running\n";
  const std::string now = Now();
  const std::string mine = "process " + std::to_string(getpid()) + " " + here + "\n";
  const struct Case {
    std::string what;
    std::string process;  // the process line, or ""
    std::string started;
    int status;
    std::string told;  // after "talquil: JOURNAL: "
  } cases[] = {
      {"no process named", "", now, 0, ""},
      {"its process gone", "process " + std::to_string(gone) + " " + here + "\n", now, 0, ""},
      {"its process ended, its parent not yet told",
       "process " + std::to_string(unheard) + " " + here + "\n", now, 0, ""},
      {"its process running", mine, now, 33, running},
      {"its number taken by a process started since", mine, "2026-12-25T17:40:00Z", 0, ""},
      {"on another machine", "process " + std::to_string(gone) + " node\\x1b9\n", now, 33,
       "the pass that keeps this journal ran on node\\0339 (process " + std::to_string(gone) +
           "), and may still be running there; undo it there\n"},
  };
  for (const Case& c : cases) {
    Board board(NumberedUsers(6, 2));
    WriteBytes(board.UserFilePath(), board.AfterPass(kZ, 500));
    const std::string journal = board.File("j.jnl");
    WriteBytes(journal, JournalOf(board.UserFilePath(), c.process, "", c.started));
    for (const bool preview : {true, false}) {
      const auto undo = preview ? RunHeadless({"--dry-run", "--undo", journal}, "/")
                                : RunHeadless({"--undo", journal}, "/");
      EXPECT_EQ(undo.status, c.status) << c.what << ": " << undo.err;
      if (c.status != 0) {
        EXPECT_EQ(undo.err, "talquil: " + journal + ": " + c.told) << c.what;
      }
    }
    EXPECT_EQ(board.UserFile(), c.status == 0 ? board.Original() : board.AfterPass(kZ, 500))
        << c.what;
  }
  waitpid(unheard, nullptr, 0);
}

// A pass that runs under another account, whose process the undo's account may not signal
// (the board's nightly pass as root, the sysop's undo as the board's account), is running all
// the same: its journal without its last line is refused, and nothing is put back.
TEST(UndoTrustTest, APassRunningUnderAnotherAccountIsStillRunning) {
  if (geteuid() != 0) GTEST_SKIP() << "the undo runs as another account than the pass's";
  Board board(NumberedUsers(6, 2));
  WriteBytes(board.UserFilePath(), board.AfterPass(kZ, 500));
  ASSERT_EQ(chown(board.path().c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chown(board.UserFilePath().c_str(), kNobody, kNogroup), 0);
  char machine[256] = {};
  ASSERT_EQ(gethostname(machine, sizeof machine - 1), 0);
  // This test's own process, the superuser's, stands for the pass.
  const std::string journal = board.File("j.jnl");
  WriteBytes(journal,
             JournalOf(board.UserFilePath(),
                       "process " + std::to_string(getpid()) + " " + machine + "\n", "", Now()));
  ASSERT_EQ(chown(journal.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chmod(journal.c_str(), 0644), 0);
  StartOptions as_nobody;
  as_nobody.as_nobody = true;
  const auto undo = RunHeadless({"--undo", journal}, "/", {}, -1, 60000, as_nobody);
  EXPECT_EQ(undo.status, 33) << undo.err;
  EXPECT_EQ(undo.err,
            "talquil: " + journal + ": the pass that keeps this journal is still running\n");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
}

// A pass slow enough to be caught part-way: 400 flagged users, a pause after each record.
std::vector<FixtureUser> ManyFlagged() {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 400; ++i) users.push_back({"user " + std::to_string(i), 7, {{kZ, 1}}});
  return users;
}

// Where the pass's mark could not be taken (flock fails on some network file systems), its
// journal names its process: the undo started beside it is refused, writes nothing, and the
// pass ends as it would have.
TEST(UndoTrustTest, AnUndoBesideARunningPassWhoseMarkFailedIsRefused) {
  if (!testing_support::HaveStrace()) GTEST_SKIP() << "strace makes the mark fail";
  Board board(ManyFlagged());
  const std::string journal = board.File("j.jnl");
  StartOptions no_marks;
  no_marks.launcher = "/usr/bin/strace";
  no_marks.launcher_args = {"-o",          "/dev/null", "-e",
                            "trace=flock", "-e",        "inject=flock:error=ENOLCK"};
  PtySession pass({"--journal", journal, board.DataPath(), "Z", "500"}, board.path(), no_marks);
  ASSERT_TRUE(pass.WaitForText("user 40", 20000)) << pass.Dump();
  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 33);
  EXPECT_EQ(undo.err,
            "talquil: " + journal + ": the pass that keeps this journal is still running\n");
  EXPECT_EQ(pass.WaitExit(60000).status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << "the undo wrote nothing";
}

// A pass killed part-way leaves a journal without its last line, its mark let go and its
// process gone: the undo takes back every record it rewrote.
TEST(UndoTrustTest, AKilledPassIsTakenBack) {
  Board board(ManyFlagged());
  const std::string journal = board.File("j.jnl");
  PtySession pass({"--journal", journal, board.DataPath(), "Z", "500"}, board.path());
  ASSERT_TRUE(pass.WaitForText("user 40", 20000)) << pass.Dump();
  pass.Signal(SIGKILL);
  EXPECT_EQ(pass.WaitExit(20000).status, 1000 + SIGKILL);
  const std::string text = testing_support::Text(ReadBytes(journal));
  ASSERT_EQ(text.find("\nended"), std::string::npos) << "a killed pass writes no last line";
  EXPECT_NE(text.find("\nprocess "), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(board.UserFile(), board.Original());
  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A journal's user file is named by its full path, links followed, as the pass found it: the
// undo follows no link on the way to it, to the last step or in a folder, and writes nothing
// where one stands now.
TEST(UndoTrustTest, TheUndoFollowsNoLinkToItsUserFile) {
  Board board(NumberedUsers(6, 2));
  const auto after_pass = board.AfterPass(kZ, 500);
  ASSERT_EQ(mkdir(board.File("other").c_str(), 0755), 0);
  const std::string other = board.File("other/user.lst");
  WriteBytes(other, after_pass);
  ASSERT_EQ(mkdir(board.File("data").c_str(), 0755), 0);
  ASSERT_EQ(symlink(other.c_str(), board.File("data/user.lst").c_str()), 0);
  ASSERT_EQ(symlink(board.File("other").c_str(), board.File("linked").c_str()), 0);
  for (const std::string& named : {board.File("data/user.lst"), board.File("linked/user.lst")}) {
    const std::string journal = board.File("j.jnl");
    WriteBytes(journal, JournalOf(named, ""));
    const auto undo = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(undo.status, 5) << named;
    EXPECT_EQ(undo.err, "talquil: " + journal + ": it names " + named +
                            ", and a symbolic link stands on its way: nothing was put back\n");
    EXPECT_EQ(ReadBytes(other), after_pass) << named;
  }
}

// The superuser's journal of a board that another account may not enter, named through
// links: the undo follows a link of its own account's or of the superuser's, anywhere on the
// way, but none of another account's, which could aim it at a journal that account may not
// even read; then nothing is put back.
TEST(UndoTrustTest, TheUndoFollowsNoOtherAccountsLinkToItsJournal) {
  if (geteuid() != 0) GTEST_SKIP() << "another account's links to the superuser's journal";
  struct Case {
    const char* what;
    // Made in the board's folder, which holds the superuser's folder "roots": a name, what
    // it stands for, and whether nobody owns it.
    std::vector<std::tuple<std::string, std::string, bool>> links;
    const char* named;  // what the undo is given, in the board's folder
    int status;         // 3 where the links never end, as the system's own look-up tells
  };
  // `count` links of the superuser's, "c1" to "c2" and on, the last to the journal.
  const auto chain = [](int count) {
    std::vector<std::tuple<std::string, std::string, bool>> links;
    for (int n = 1; n < count; ++n) {
      links.emplace_back("c" + std::to_string(n), "c" + std::to_string(n + 1), false);
    }
    links.emplace_back("c" + std::to_string(count), "roots/main.jnl", false);
    return links;
  };
  const std::vector<Case> cases = {
      {"the superuser's own link to it", {{"mine.jnl", "roots/main.jnl", false}}, "mine.jnl", 0},
      {"the superuser's link to its folder", {{"r", "roots", false}}, "r/main.jnl", 0},
      {"links of the superuser's, one to the next",
       {{"a.jnl", "b.jnl", false},
        {"b.jnl", "./r/../roots/main.jnl", false},
        {"r", "roots", false}},
       "a.jnl",
       0},
      {"another account's link to it", {{"theirs.jnl", "roots/main.jnl", true}}, "theirs.jnl", 5},
      {"another account's link to its folder", {{"t", "roots", true}}, "t/main.jnl", 5},
      {"the superuser's link to another account's",
       {{"a.jnl", "theirs.jnl", false}, {"theirs.jnl", "roots/main.jnl", true}},
       "a.jnl",
       5},
      {"the superuser's links that go round",
       {{"a.jnl", "b.jnl", false}, {"b.jnl", "a.jnl", false}},
       "a.jnl",
       3},
      // As many as the system's own look-up follows, and one more.
      {"40 links of the superuser's, one to the next", chain(40), "c1", 0},
      {"41 links of the superuser's, one to the next", chain(41), "c1", 3},
  };
  for (const Case& c : cases) {
    Board board(NumberedUsers(6, 2));
    ASSERT_EQ(chmod(board.path().c_str(), 0755), 0);
    const std::string roots = board.File("roots");
    ASSERT_EQ(mkdir(roots.c_str(), 0700), 0);
    WriteBytes(roots + "/user.lst", board.Original());
    ASSERT_EQ(RunHeadless({"--journal", roots + "/main.jnl", roots + "/", "Z", "500"}, "/").status,
              0);
    const auto after_pass = board.AfterPass(kZ, 500);
    for (const auto& [name, target, nobodys] : c.links) {
      ASSERT_EQ(symlink(target.c_str(), board.File(name).c_str()), 0) << c.what;
      if (nobodys) {
        ASSERT_EQ(lchown(board.File(name).c_str(), kNobody, kNogroup), 0) << c.what;
      }
    }
    const std::string named = board.File(c.named);
    const auto undo = RunHeadless({"--undo", named}, "/");
    EXPECT_EQ(undo.status, c.status) << c.what << ": " << undo.err;
    EXPECT_EQ(ReadBytes(roots + "/user.lst"), c.status == 0 ? board.Original() : after_pass)
        << c.what;
    if (c.status == 5) {
      EXPECT_EQ(undo.err, "talquil: " + named +
                              ": a symbolic link of another account's stands on its way; name "
                              "the journal itself: nothing was put back\n")
          << c.what;
    }
  }
}

// An account's undo follows the superuser's links as its own: the superuser could aim it
// anywhere already. The board and its journal are nobody's; the links, in the board's folder
// and in a folder of the superuser's, are the superuser's.
TEST(UndoTrustTest, AnAccountsUndoFollowsTheSuperusersLinksToItsJournal) {
  if (geteuid() != 0) GTEST_SKIP() << "the superuser's links to another account's journal";
  Board board(NumberedUsers(6, 2));
  ASSERT_EQ(chown(board.path().c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chown(board.UserFilePath().c_str(), kNobody, kNogroup), 0);
  StartOptions as_nobody;
  as_nobody.as_nobody = true;
  const std::string journal = board.File("j.jnl");
  const auto pass = RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/", {}, -1,
                                60000, as_nobody);
  ASSERT_EQ(pass.status, 0) << pass.err;
  ASSERT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  ASSERT_EQ(symlink("j.jnl", board.File("roots.jnl").c_str()), 0);
  const testing_support::TempDir roots;
  ASSERT_EQ(chmod(roots.path().c_str(), 0755), 0);
  ASSERT_EQ(symlink(board.path().c_str(), roots.File("board").c_str()), 0);
  const std::string named = roots.File("board") + "/roots.jnl";
  const auto undo = RunHeadless({"--undo", named}, "/", {}, -1, 60000, as_nobody);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(board.UserFile(), board.Original());
}

// The journal named as the system's own look-up reads its name, however it is spelled: the
// undo that walks the name a part at a time reads the journal that name gives, and none where
// it gives none. The journal's folder holds "sub", a folder, and "here", a link to the folder
// itself written with a final separator.
TEST(UndoTrustTest, TheUndoReadsTheJournalItsNameGivesAsTheSystemWould) {
  Board board(NumberedUsers(6, 2));
  const std::string folder = board.path();
  const std::string journal = board.File("j.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  ASSERT_EQ(mkdir(board.File("sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink((folder + "/").c_str(), board.File("here").c_str()), 0);
  const auto plain = RunHeadless({"--dry-run", "--undo", journal}, "/");
  ASSERT_EQ(plain.status, 0) << plain.err;
  struct Case {
    const char* what;
    std::string named;
    int status;             // 0 where the name gives the journal: its preview is then shown
    const char* words;      // the refusal's words otherwise
    bool on_input = false;  // the journal's bytes given on standard input, a pipe
  } cases[] = {
      {"a doubled separator", folder + "//j.jnl", 0, ""},
      {"separators doubled everywhere", "/" + folder + "//.//j.jnl", 0, ""},
      {"a link whose target ends with a separator", folder + "/here/j.jnl", 0, ""},
      // Not the journal by its absolute name: what follows "sub/" is looked for in "sub".
      {"an absolute name after a folder's separator", folder + "/sub/" + journal, 3,
       "No such file or directory"},
      // A folder, refused as the system's own look-up gives it, not looked up for ever.
      {"its folder, named with a final \".\"", folder + "/.", 5, "Is a directory"},
      {"its folder through the link, named with a final \".\"", folder + "/here/.", 5,
       "Is a directory"},
      // The system's links to what the undo holds open lead to the pipe itself: their
      // targets ("pipe:[...]") are no names.
      {"the standard input", "/dev/stdin", 0, "", true},
      {"its descriptor", "/proc/self/fd/0", 0, "", true},
      {"its descriptor, named the long way round", "/proc/self/../self/fd//0", 0, "", true},
  };
  const auto bytes = ReadBytes(journal);
  for (const Case& c : cases) {
    const auto undo =
        RunHeadless({"--dry-run", "--undo", c.named}, "/",
                    c.on_input ? std::string(bytes.begin(), bytes.end()) : "", -1, 20000);
    EXPECT_EQ(undo.status, c.status) << c.what << ": " << undo.err;
    if (c.status == 0) {
      EXPECT_EQ(undo.out, plain.out) << c.what;
    } else {
      EXPECT_EQ(undo.err, "talquil: " + c.named + ": " + c.words + "\n") << c.what;
    }
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << c.what;
  }
}

// Exchanges the names `a` and `b` in one step, whatever each stands for; false where either
// is missing or may not be moved.
bool Exchange(const std::string& a, const std::string& b) {
  constexpr unsigned kRenameExchange = 1U << 1;
  return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange) == 0;
}

// An account that owns a board aims the superuser's undo of its own journal elsewhere: while
// the undo runs, it swaps its user file for links to other files, and the board's folder for
// links to other boards' folders, again and again. The undo writes the board's own user file
// or nothing: no byte of the superuser's user file of another board, of a file of the
// superuser's not named user.lst, or of another account's user file ever changes.
TEST(UndoTrustTest, AnAccountSwappingItsFilesAimsRootsUndoNowhereElse) {
  if (geteuid() != 0) GTEST_SKIP() << "the race needs the superuser's undo and another account";
  Board board(NumberedUsers(6, 2));
  ASSERT_EQ(chmod(board.path().c_str(), 0755), 0);
  const auto after_pass = board.AfterPass(kZ, 500);
  // Three files the account's journal must never reach, each holding the records it names
  // with the balances it would put back, so that a write into any of them shows.
  const struct Victim {
    std::string folder;
    std::string name;
    uid_t owner;
    mode_t mode;
  } victims[] = {
      {"roots", "user.lst", 0, 0600},      // the superuser's user file of another board
      {"roots", "notes", 0, 0600},         // a file of the superuser's, not a user file
      {"others", "user.lst", 4321, 0644},  // another account's user file
  };
  for (const Victim& v : victims) {
    mkdir(board.File(v.folder).c_str(), 0755);
    const std::string file = board.File(v.folder + "/" + v.name);
    WriteBytes(file, after_pass);
    ASSERT_EQ(chown(file.c_str(), v.owner, v.owner), 0);
    ASSERT_EQ(chmod(file.c_str(), v.mode), 0);
  }
  // The account's board: its folder, its user file and its journal, all its own.
  const std::string home = board.File("home");
  const std::string data = home + "/data";
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  WriteBytes(data + "/user.lst", after_pass);
  const std::string journal = home + "/j.jnl";
  WriteBytes(journal, JournalOf(data + "/user.lst", ""));
  // The links it swaps in: one to each victim beside its user file, one to each victim's
  // folder beside its board's folder.
  std::vector<std::pair<std::string, std::string>> swaps;
  for (std::size_t n = 0; n < std::size(victims); ++n) {
    const Victim& v = victims[n];
    const std::string file_link = data + "/link" + std::to_string(n);
    const std::string folder_link = home + "/folder" + std::to_string(n);
    ASSERT_EQ(symlink(board.File(v.folder + "/" + v.name).c_str(), file_link.c_str()), 0);
    ASSERT_EQ(symlink(board.File(v.folder).c_str(), folder_link.c_str()), 0);
    swaps.emplace_back(data + "/user.lst", file_link);
    swaps.emplace_back(data, folder_link);
  }
  for (const std::string& name : {home, data, data + "/user.lst", journal}) {
    ASSERT_EQ(lchown(name.c_str(), kNobody, kNogroup), 0) << name;
  }
  for (const auto& [from, to] : swaps) ASSERT_EQ(lchown(to.c_str(), kNobody, kNogroup), 0);

  const pid_t swapper = fork();
  if (swapper == 0) {
    if (setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(122);
    for (unsigned n = 0;; ++n) {
      // Each swap made and soon undone, so that the board is now itself, now elsewhere.
      const auto& [a, b] = swaps[n % swaps.size()];
      Exchange(a, b);
      for (int spin = 0; spin < 200; ++spin) getppid();
      Exchange(a, b);
      for (int spin = 0; spin < 200; ++spin) getppid();
    }
  }
  ASSERT_GT(swapper, 0);
  std::map<int, int> statuses;
  for (int run = 0; run < 150; ++run) {
    const auto undo = RunHeadless({"--undo", journal}, "/");
    ++statuses[undo.status];
    // Refused (5, or 3 where a folder on the way was no folder as it was opened), or the
    // board's own user file undone.
    EXPECT_TRUE(undo.status == 0 || undo.status == 5 || undo.status == 3)
        << undo.status << ": " << undo.err;
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  for (const Victim& v : victims) {
    EXPECT_EQ(ReadBytes(board.File(v.folder + "/" + v.name)), after_pass)
        << v.folder << "/" << v.name << " was written";
  }
  EXPECT_GT(statuses[5], 0) << "the swaps were seen";
}

}  // namespace
