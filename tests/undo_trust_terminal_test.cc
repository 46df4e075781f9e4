// Who may read a journal and who may take its pass back: a journal gets its user file's
// readers and no writers, so that the account that made it can always undo it, and the
// board's account can undo a pass the superuser ran; the undo decides on the file it writes,
// before it reads what another account wrote, and by whether the pass has ended, not by who
// holds a lock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/temp_dir.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::kZ;
using testing_support::NumberedUsers;
using testing_support::RunHeadless;
using testing_support::StartOptions;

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

}  // namespace
