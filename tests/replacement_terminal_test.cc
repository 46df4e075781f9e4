// The settings file put in place of the old one, as the configuration mode writes it: through
// a symbolic link, kept with its owner, group, mode and second names, rewritten in place
// where no new file can take its place (and then never left shorter than its old settings or
// its new ones, whatever moment a kill comes at), and never replaced where this account may
// not write it; a move that fails leaves no other name behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/pty_session.h"
#include "support/strace.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::StartOptions;
using testing_support::TempDir;
using testing_support::WriteBytes;

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A settings file that is a symbolic link is written through: the link stays and the file it
// points at gets the new settings.
TEST(ReplacementTest, TheSettingsFileIsWrittenThroughASymbolicLink) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("shared").c_str(), 0755), 0);
  WriteBytes(dir.File("shared/board.cfg"), "old\r\n");
  ASSERT_EQ(symlink("shared/board.cfg", dir.File("tallyq.cfg").c_str()), 0);
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\QRX\\DATA\\\nZ\n500\n");
  EXPECT_EQ(result.status, 0);
  struct stat st {};
  ASSERT_EQ(lstat(dir.File("tallyq.cfg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(Text(ReadBytes(dir.File("shared/board.cfg"))),
            "C:\\QRX\\DATA\\\r\nZ\r\n500\r\n---------------\r\nLine 1 = Path to data\r\n"
            "Line 2 = Flag\r\nLine 3 = File Points\r\n");
  EXPECT_EQ(testing_support::ListDir(dir.File("shared")), std::vector<std::string>{"board.cfg"});
}

// In a folder the operator may not write, a settings file they may write is rewritten in
// place, since no new file can be made beside it.
TEST(ReplacementTest, ASettingsFileInAFolderNobodyMayWriteIsRewrittenInPlace) {
  TempDir dir;
  WriteBytes(dir.File("tallyq.cfg"), std::string(300, '#'));
  ASSERT_EQ(chmod(dir.File("tallyq.cfg").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  StartOptions options;
  options.as_nobody = true;
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n", -1, 60000, options);
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(Text(ReadBytes(dir.File("tallyq.cfg"))),
            "C:\\X\\\r\nA\r\n-5\r\n---------------\r\nLine 1 = Path to data\r\n"
            "Line 2 = Flag\r\nLine 3 = File Points\r\n");
  EXPECT_EQ(testing_support::ListDir(dir.path()), std::vector<std::string>{"tallyq.cfg"});
}

const std::string kNewSettings =
    "C:\\X\\\r\nA\r\n-5\r\n---------------\r\nLine 1 = Path to data\r\n"
    "Line 2 = Flag\r\nLine 3 = File Points\r\n";

// Run by root, the configuration mode must not hand the board's settings file to root: the
// board's own runs could no longer open it.
TEST(ReplacementTest, TheSettingsFileKeepsItsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
  TempDir dir;
  WriteBytes(dir.File("tallyq.cfg"), std::string("old\r\nZ\r\n1\r\n"));
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(dir.File("tallyq.cfg").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(dir.File("tallyq.cfg").c_str(), 0600), 0);
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n");
  EXPECT_EQ(result.status, 0) << result.out;
  struct stat st {};
  ASSERT_EQ(stat(dir.File("tallyq.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Text(ReadBytes(dir.File("tallyq.cfg"))), kNewSettings);
  EXPECT_EQ(testing_support::ListDir(dir.path()), std::vector<std::string>{"tallyq.cfg"});
}

// A sysop who is not root rewrites a settings file of root's that they may write: a new file
// of theirs may not take its place, for it could not be given back to root, and would carry
// their umask's mode. The same file is rewritten, owner and mode kept.
TEST(ReplacementTest, ASettingsFileWhoseOwnerCannotBeGivenIsRewrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file of root's for the test";
  TempDir dir;
  WriteBytes(dir.File("tallyq.cfg"), std::string("old\r\nZ\r\n1\r\n"));
  ASSERT_EQ(chown(dir.File("tallyq.cfg").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(dir.File("tallyq.cfg").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  struct stat before {};
  ASSERT_EQ(stat(dir.File("tallyq.cfg").c_str(), &before), 0);
  StartOptions options;
  options.as_nobody = true;
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n", -1, 60000, options);
  EXPECT_EQ(result.status, 0) << result.out;
  struct stat after {};
  ASSERT_EQ(stat(dir.File("tallyq.cfg").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(Text(ReadBytes(dir.File("tallyq.cfg"))), kNewSettings);
  EXPECT_EQ(testing_support::ListDir(dir.path()), std::vector<std::string>{"tallyq.cfg"});
}

// A settings file this account may not write is not replaced either, though the folder would
// let a new file take its place and the account could give it the old one's owner and mode:
// the file of the account's own, mode 0464, may be written by its group alone.
TEST(ReplacementTest, ASettingsFileThisAccountMayNotWriteIsNotReplacedThroughItsFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file of nobody's";
  TempDir dir;
  const std::string old = "old\r\nZ\r\n1\r\n";
  WriteBytes(dir.File("tallyq.cfg"), old);
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(dir.File("tallyq.cfg").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(dir.File("tallyq.cfg").c_str(), 0464), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  StartOptions options;
  options.as_nobody = true;
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n", -1, 60000, options);
  EXPECT_EQ(result.status, 5) << result.err;
  EXPECT_EQ(Text(ReadBytes(dir.File("tallyq.cfg"))), old);
  EXPECT_EQ(testing_support::ListDir(dir.path()), std::vector<std::string>{"tallyq.cfg"});
}

// Where the new settings file cannot take the old one's place (the move is refused), the name
// it was given for that moment goes too: the folder holds the old file alone.
TEST(ReplacementTest, AMoveOverTheOldSettingsFileThatFailsLeavesNoOtherName) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace refuses the move";
  TempDir dir;
  const std::string old = "old\r\nZ\r\n1\r\n";
  WriteBytes(dir.File("tallyq.cfg"), old);
  StartOptions options;
  options.launcher = "/usr/bin/strace";
  options.launcher_args = {"-o", "/dev/null",
                           "-e", "trace=rename,renameat,renameat2",
                           "-e", "inject=rename,renameat,renameat2:error=EIO"};
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n", -1, 60000, options);
  EXPECT_EQ(result.status, 162) << result.err;
  EXPECT_EQ(Text(ReadBytes(dir.File("tallyq.cfg"))), old);
  EXPECT_EQ(testing_support::ListDir(dir.path()), std::vector<std::string>{"tallyq.cfg"});
}

// A settings file with a second name stays one file: both names read the new settings.
TEST(ReplacementTest, ASettingsFileWithASecondNameStaysOneFile) {
  TempDir dir;
  WriteBytes(dir.File("tallyq.cfg"), std::string("old\r\nZ\r\n1\r\n"));
  ASSERT_EQ(link(dir.File("tallyq.cfg").c_str(), dir.File("board.cfg").c_str()), 0);
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(Text(ReadBytes(dir.File("tallyq.cfg"))), kNewSettings);
  EXPECT_EQ(Text(ReadBytes(dir.File("board.cfg"))), kNewSettings);
  struct stat st {};
  ASSERT_EQ(stat(dir.File("tallyq.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
}

// The first three lines of `text`, each with its CR LF; "" where it holds fewer.
std::string FirstThreeLines(const std::string& text) {
  std::size_t end = 0;
  for (int line = 0; line < 3; ++line) {
    end = text.find("\r\n", end);
    if (end == std::string::npos) return {};
    end += 2;
  }
  return text.substr(0, end);
}

// A settings file with a second name, rewritten in place, killed at each of the calls that
// change it: at every moment both names hold the old settings or the new, whole, however the
// old file's length stands to the new one's.
TEST(ReplacementTest, AKillDuringAnInPlaceRewriteNeverLeavesTheSettingsShort) {
  if (!testing_support::HaveStrace()) GTEST_SKIP() << "strace brings the kill";
  const std::string legend =
      "---------------\r\nLine 1 = Path to data\r\nLine 2 = Flag\r\nLine 3 = File Points\r\n";
  const std::string answers = "C:\\X\\\nA\n-5\n";
  const struct {
    const char* what;
    std::string old;
  } cases[] = {
      {"an older file longer than the new",
       "C:\\OLD\\BOARD\\DATA\\PATH\\\r\nZ\r\n1234\r\n" + legend},
      {"an older file shorter than the new", "C:\\O\\\r\nZ\r\n1\r\n"},
  };
  const std::string calls = "trace=write,pwrite64,writev,ftruncate,fsync,fdatasync,close";
  for (const auto& c : cases) {
    TempDir dir;
    const std::string settings = dir.File("tallyq.cfg");
    const auto start = [&](const std::vector<std::string>& strace_args) {
      WriteBytes(settings, c.old);
      unlink(dir.File("board.cfg").c_str());
      EXPECT_EQ(link(settings.c_str(), dir.File("board.cfg").c_str()), 0);
      StartOptions options;
      options.launcher = "/usr/bin/strace";
      options.launcher_args = strace_args;
      return RunHeadless({"-c"}, dir.path(), answers, -1, 60000, options);
    };
    // The calls that change the settings file, in order, each with how many of its kind came
    // before it.
    const TempDir logs;
    const std::string log = logs.File("calls");
    ASSERT_EQ(start({"-o", log, "-P", settings, "-e", calls}).status, 0) << c.what;
    std::vector<std::pair<std::string, int>> changes;
    std::map<std::string, int> seen;
    for (const std::string& line : testing_support::LogLines(log)) {
      const std::string call = line.substr(0, line.find('('));
      if (line.find('(') != std::string::npos) changes.emplace_back(call, ++seen[call]);
    }
    ASSERT_GE(changes.size(), 2u) << c.what << ": at least a write and the close";
    for (const auto& [call, nth] : changes) {
      const std::string at =
          std::string(c.what) + ", killed at " + call + " " + std::to_string(nth);
      const auto killed = start({"-o", "/dev/null", "-P", settings, "-e", calls, "-e",
                                 "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(nth)});
      EXPECT_EQ(killed.status, 1000 + SIGKILL) << at;
      const std::string now = Text(ReadBytes(settings));
      EXPECT_EQ(Text(ReadBytes(dir.File("board.cfg"))), now) << at << ": one file";
      const std::string lines = FirstThreeLines(now);
      EXPECT_TRUE(lines == FirstThreeLines(c.old) || lines == FirstThreeLines(kNewSettings))
          << at << ": " << testing::PrintToString(now);
      EXPECT_GE(now.size(), std::min(c.old.size(), kNewSettings.size())) << at;
      EXPECT_EQ(testing_support::ListDir(dir.path()),
                (std::vector<std::string>{"board.cfg", "tallyq.cfg"}))
          << at;
    }
  }
}

// An in-place rewrite whose write stops part-way (a file size limit of 50 bytes, where the new
// settings take 91) puts the old settings back as they were, under both names.
TEST(ReplacementTest, AnInPlaceRewriteThatStopsPartWayPutsTheOldSettingsBack) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit sets the size limit";
  TempDir dir;
  const std::string old = "C:\\O\\\r\nZ\r\n1\r\n";
  WriteBytes(dir.File("tallyq.cfg"), old);
  ASSERT_EQ(link(dir.File("tallyq.cfg").c_str(), dir.File("board.cfg").c_str()), 0);
  StartOptions options;
  options.launcher = "/usr/bin/prlimit";
  options.launcher_args = {"--fsize=50"};
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n", -1, 60000, options);
  EXPECT_EQ(result.status, 101) << result.err;
  EXPECT_EQ(Text(ReadBytes(dir.File("tallyq.cfg"))), old);
  EXPECT_EQ(Text(ReadBytes(dir.File("board.cfg"))), old);
}

// The calls of strace's log `log` that change a file or put it on the disk, each as a short
// word with what it did: "write 91 at 0: 50", "write 41 at 50: EFBIG", "cut to 13: 0",
// "sync: 0". The log's lines may begin with the process's number (-f).
std::vector<std::string> ChangesOf(const std::string& log) {
  static const std::regex kCall(R"(^(?:[0-9]+ +)?(pwrite64|write|ftruncate|fsync|fdatasync))"
                                R"(\((.*)\) += (-1 ([A-Z]+).*|[0-9]+)$)");
  static const std::regex kWhere(R"(, ([0-9]+), ([0-9]+)$)");
  static const std::regex kSize(R"(, ([0-9]+)$)");
  std::vector<std::string> changes;
  for (const std::string& line : testing_support::LogLines(log)) {
    std::smatch call;
    if (!std::regex_match(line, call, kCall)) continue;
    const std::string name = call[1];
    const std::string args = call[2];
    const std::string result = call[4].matched ? call[4].str() : call[3].str();
    std::smatch at;
    if (name == "pwrite64" && std::regex_search(args, at, kWhere)) {
      changes.push_back("write " + at[1].str() + " at " + at[2].str() + ": " + result);
    } else if (name == "write" && std::regex_search(args, at, kSize)) {
      changes.push_back("write " + at[1].str() + ": " + result);
    } else if (name == "ftruncate" && std::regex_search(args, at, kSize)) {
      changes.push_back("cut to " + at[1].str() + ": " + result);
    } else if (name == "fsync" || name == "fdatasync") {
      changes.push_back("sync: " + result);
    } else {
      changes.push_back(line);
    }
  }
  return changes;
}

// The old settings that an in-place rewrite stopped part-way puts back reach the disk before
// the program ends, and so does the cut to their old length: else a power cut soon after could
// leave the new settings' first 50 bytes there, though the operator was told the old ones were
// kept. The limit of 50 bytes lies between the old settings' 13 and the new ones' 91; the file
// system sets no room aside (strace refuses it as one without such room refuses it), so that
// the write meets the limit part-way.
TEST(ReplacementTest, TheOldSettingsAnInPlaceRewriteStoppedPartWayPutsBackAreSynced) {
  if (!testing_support::HaveStrace() || access("/usr/bin/prlimit", X_OK) != 0) {
    GTEST_SKIP() << "strace shows the calls, and prlimit sets the size limit";
  }
  TempDir dir;
  const std::string settings = dir.File("tallyq.cfg");
  const std::string old = "C:\\O\\\r\nZ\r\n1\r\n";
  WriteBytes(settings, old);
  ASSERT_EQ(link(settings.c_str(), dir.File("board.cfg").c_str()), 0);
  const TempDir logs;
  const std::string log = logs.File("calls");
  StartOptions options;
  options.launcher = "/usr/bin/strace";
  options.launcher_args = {"-f",
                           "-o",
                           log,
                           "-P",
                           settings,
                           "-e",
                           "trace=pwrite64,write,fsync,fdatasync,ftruncate,fallocate",
                           "-e",
                           "inject=fallocate:error=EOPNOTSUPP",
                           "/usr/bin/prlimit",
                           "--fsize=50"};
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n", -1, 60000, options);
  EXPECT_EQ(result.status, 101) << result.err;
  EXPECT_EQ(ChangesOf(log),
            (std::vector<std::string>{"write 91 at 0: 50", "write 41 at 50: EFBIG",
                                      "write 13 at 0: 13", "sync: 0", "cut to 13: 0", "sync: 0"}));
  EXPECT_EQ(Text(ReadBytes(settings)), old);
  EXPECT_EQ(Text(ReadBytes(dir.File("board.cfg"))), old);
}

// A size limit or a full disk refuses an in-place rewrite before a byte of the old settings is
// written over, its room set aside first: else a write stopped part-way inside the first lines
// (after "C:\\X\\\r\nA\r", at a 9-byte limit) whose put-back of the old bytes the disk
// then refuses too (a full disk of a file system that writes every change to new blocks; strace
// refuses it here) would leave the new data path over the old flag and points.
TEST(ReplacementTest, AnInPlaceRewriteTheDiskHasNoRoomForLeavesTheOldSettingsWhole) {
  if (!testing_support::HaveStrace() || access("/usr/bin/prlimit", X_OK) != 0) {
    GTEST_SKIP() << "strace refuses the calls, and prlimit sets the size limit";
  }
  const struct {
    const char* what;
    std::vector<std::string> refusals;  // strace's, then the launcher after it
    int status;
  } cases[] = {
      {"a 9-byte limit, the put-back refused",
       {"-e", "inject=pwrite64:error=ENOSPC:when=3", "/usr/bin/prlimit", "--fsize=9"},
       101},
      {"a full disk", {"-e", "inject=fallocate:error=ENOSPC"}, 101},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string settings = dir.File("tallyq.cfg");
    const std::string old = "C:\\O\\\r\nZ\r\n1\r\n";
    WriteBytes(settings, old);
    ASSERT_EQ(link(settings.c_str(), dir.File("board.cfg").c_str()), 0);
    StartOptions options;
    options.launcher = "/usr/bin/strace";
    options.launcher_args = {
        "-f", "-o", "/dev/null", "-P", settings, "-e", "trace=pwrite64,fallocate"};
    options.launcher_args.insert(options.launcher_args.end(), c.refusals.begin(), c.refusals.end());
    const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nA\n-5\n", -1, 60000, options);
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
    EXPECT_EQ(Text(ReadBytes(settings)), old) << c.what;
    EXPECT_EQ(Text(ReadBytes(dir.File("board.cfg"))), old) << c.what;
  }
}

}  // namespace
