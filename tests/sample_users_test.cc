// The sample tool a newcomer tries first: it writes a bounded file of made-up users and
// refuses a bad count before it makes any file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"

namespace {

using testing_support::ListDir;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::StartOptions;
using testing_support::TempDir;

// Points the shared headless runner at the sample tool by setting the program in its options. The
// empty input, the -1 and the 60000 are spelled out because the options come last in the argument
// list.
RunResult RunSampleTool(const std::vector<std::string>& args, const std::string& cwd) {
  StartOptions options;
  options.program = TALQUIL_SAMPLE_PATH;
  return RunHeadless(args, cwd, {}, -1, 60000, options);
}

TEST(SampleUsersTest, ABadCountIsRefusedBeforeAnyFileIsMade) {
  // 0 and 1000001 lie just outside the range. The empty text, the blanks and the plus sign are
  // forms that strtol would accept or read as 0, so they pin down that a count is digits and
  // nothing else.
  for (const std::string count :
       {"99999999999", "abc", "12x", "-3", "0", "1000001", "", " 5", "+5", "5 "}) {
    // One folder is both DIR and the working directory, so a file made in either place would be
    // seen.
    TempDir dir;
    const auto result = RunSampleTool({dir.path(), count}, dir.path());
    EXPECT_EQ(result.status, 2) << '"' << count << '"';
    EXPECT_EQ(result.out, "") << count;
    EXPECT_NE(result.err.find("from 1 to 1000000"), std::string::npos) << result.err;
    EXPECT_TRUE(ListDir(dir.path()).empty()) << "no file for " << count;
  }
}

TEST(SampleUsersTest, ACountInRangeWritesThatManyUsers) {
  // Here an empty count means the argument is left out, which gives 12 users; passed as an
  // argument, the empty text is refused.
  for (const auto& [count, users] :
       std::vector<std::pair<std::string, std::size_t>>{{"1", 1}, {"007", 7}, {"", 12}}) {
    TempDir dir;
    std::vector<std::string> args = {dir.path()};
    if (!count.empty()) args.push_back(count);
    const auto result = RunSampleTool(args, dir.path());
    // The file is nothing but whole records, so its size gives the count: "007" must yield 7 times
    // kRecordBytes.
    EXPECT_EQ(result.status, 0) << count << result.err;
    EXPECT_EQ(testing_support::ReadBytes(dir.File("user.lst")).size(),
              users * testing_support::kRecordBytes)
        << count;
  }
}

TEST(SampleUsersTest, HelpAndAMissingFolderShowTheUsageWithTheInstalledName) {
  TempDir dir;
  const std::string usage = "usage: talquil-sample-users DIR [COUNT]\n";
  for (const std::string flag : {"-h", "--help"}) {
    const auto result = RunSampleTool({flag}, dir.path());
    EXPECT_EQ(result.status, 0) << flag;
    EXPECT_EQ(result.out, usage) << flag;
  }
  const auto version = RunSampleTool({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "talquil-sample-users 1.2.0\n");
  // Usage that was asked for goes to standard output with status 0; a missing DIR sends the same
  // text to standard error with status 2.
  const auto bare = RunSampleTool({}, dir.path());
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err, usage);
  EXPECT_TRUE(ListDir(dir.path()).empty()) << "--help is no folder name";
}

TEST(SampleUsersTest, AnExistingUserFileIsNeverOverwritten) {
  TempDir dir;
  testing_support::WriteBytes(dir.File("user.lst"), std::string("the board's own"));
  const auto result = RunSampleTool({dir.path(), "3"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "talquil-sample-users: " + dir.File("user.lst") + ": File exists\n");
  // The 15 is the length of the text written above, with no terminating NUL.
  EXPECT_EQ(testing_support::ReadBytes(dir.File("user.lst")).size(), 15u);
}

}  // namespace
