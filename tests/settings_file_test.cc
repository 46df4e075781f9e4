/*
 * Checks writing and reading the settings file against the real file system. The tests compare the
 * written file byte for byte, read the values back, and look at the replaced file's mode and at
 * the codes for a file that cannot be opened. They name the file by a relative path, so each
 * depends on the fixture's change of folder.
 */
#include "driver/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ending/ending.h"
#include "support/temp_dir.h"

namespace driver {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Runs each test in a fresh current folder, since the settings file lives there.
class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // With a null buffer getcwd allocates the string itself, so TearDown must free it.
    old_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    // Runs before dir_ is destroyed, so the process no longer stands in the folder by then.
    EXPECT_EQ(chdir(old_), 0);
    free(old_);
  }
  TempDir dir_;
  char* old_ = nullptr;
};

TEST_F(SettingsFileTest, WritesTheExactBytes) {
  WriteSettingsFile({"C:\\QRX\\DATA\\", "Z", "32000"});
  const std::string want =
      "C:\\QRX\\DATA\\\r\nZ\r\n32000\r\n---------------\r\nLine 1 = Path to data\r\n"
      "Line 2 = Flag\r\nLine 3 = File Points\r\n";
  const auto got = ReadBytes(kSettingsFileName);
  EXPECT_EQ(std::string(got.begin(), got.end()), want);
  EXPECT_EQ(got.size(), 101u);
  EXPECT_EQ(testing_support::ListDir("."), std::vector<std::string>{kSettingsFileName})
      << "no temporary file is left";
}

TEST_F(SettingsFileTest, ReplacesALongerFileAndReadsBackTheSameValues) {
  // Far longer than the new content, so an overwrite without truncation would leave '#' bytes at
  // the end.
  WriteBytes(kSettingsFileName, std::string(5000, '#'));
  const ConfigLines lines = {" /srv/board/ ", "", "-5"};
  WriteSettingsFile(lines);
  const auto got = ReadBytes(kSettingsFileName);
  EXPECT_EQ(std::string(got.begin(), got.end()),
            " /srv/board/ \r\n\r\n-5\r\n---------------\r\nLine 1 = Path to data\r\n"
            "Line 2 = Flag\r\nLine 3 = File Points\r\n");
  ConfigLines back;
  ASSERT_EQ(ReadSettingsFile(back), host::kOk);
  EXPECT_EQ(back, lines);
}

TEST_F(SettingsFileTest, KeepsTheModeOfTheFileItReplaces) {
  WriteBytes(kSettingsFileName, "old");
  ASSERT_EQ(chmod(kSettingsFileName, 0640), 0);
  WriteSettingsFile({});
  struct stat st {};
  ASSERT_EQ(stat(kSettingsFileName, &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsFileTest, AFileThatDoesNotOpenIsNoFailure) {
  ConfigLines s;
  EXPECT_EQ(ReadSettingsFile(s), host::kFileNotFound) << "absent";
  ASSERT_EQ(mkdir(kSettingsFileName, 0755), 0);
  EXPECT_EQ(ReadSettingsFile(s), host::kAccessDenied) << "a directory of that name";
}

TEST_F(SettingsFileTest, AReadOnlyFileIsRead) {
  WriteBytes(kSettingsFileName, "a\r\nb\r\nc\r\n");
  ASSERT_EQ(chmod(kSettingsFileName, 0444), 0);
  ConfigLines s;
  ASSERT_EQ(ReadSettingsFile(s), host::kOk);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(s, (ConfigLines{"a", "b", "c"}));
}

}  // namespace
}  // namespace driver
