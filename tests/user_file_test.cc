#include "userfile/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/io_status.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"

namespace userfile {
namespace {

using console::IoStatus;
using testing_support::FixtureUser;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::UserFileBytes;
using testing_support::WriteBytes;

TEST(UserRecordTest, FieldsAtTheirOffsets) {
  UserRecord r;
  r.bytes[291] = 0x18;
  r.bytes[292] = 0xFC;
  EXPECT_EQ(r.FilePoints(), -1000);
  r.SetFilePoints(500);
  EXPECT_EQ(r.bytes[291], 0xF4);
  EXPECT_EQ(r.bytes[292], 0x01);
  r.SetFilePoints(-32768);
  EXPECT_EQ(r.bytes[291], 0x00);
  EXPECT_EQ(r.bytes[292], 0x80);

  r.bytes[0] = 3;
  r.bytes[1] = 'A';
  r.bytes[2] = 'd';
  r.bytes[3] = 'a';
  r.bytes[4] = 'X';
  EXPECT_EQ(r.Name(), "Ada");
  r.bytes[0] = 0;
  EXPECT_EQ(r.Name(), "");

  r.bytes[856] = 1;    // A
  r.bytes[881] = 255;  // Z
  EXPECT_TRUE(r.FlagSet(1));
  EXPECT_FALSE(r.FlagSet(2));
  EXPECT_TRUE(r.FlagSet(26));
}

TEST(FlagNumberOfTest, OneLetterOfEitherCase) {
  struct Case {
    std::string text;
    int number;
  } cases[] = {{"A", 1}, {"a", 1}, {"Z", 26}, {"z", 26}, {"m", 13}, {"", 0},  {"AB", 0},
               {"1", 0}, {" ", 0}, {"@", 0},  {"[", 0},  {"`", 0},  {"{", 0}, {"\x82", 0}};
  for (const Case& c : cases) EXPECT_EQ(FlagNumberOf(c.text), c.number) << '"' << c.text << '"';
}

class UserFileTest : public testing::Test {
 protected:
  void SetUp() override { IoStatus = 0; }
  TempDir dir_;
};

TEST_F(UserFileTest, ReadsSeeksAndRewritesInPlace) {
  const std::string path = dir_.File("user.lst");
  const std::vector<FixtureUser> users = {{"one", 1, {}}, {"two", 2, {}}, {"three", 3, {}}};
  WriteBytes(path, UserFileBytes(users));
  UserFile file;
  file.Bind(path);
  file.Open();
  ASSERT_EQ(IoStatus, 0);
  UserRecord r0, r1, again;
  file.ReadRecord(r0);
  file.ReadRecord(r1);
  EXPECT_EQ(r1.Name(), "two");
  file.SeekRecord(1);
  file.ReadRecord(again);
  EXPECT_EQ(again.bytes, r1.bytes) << "seek and read give the record again";
  again.SetFilePoints(-7);
  file.SeekRecord(1);
  file.WriteRecord(again);
  EXPECT_FALSE(file.AtEndOfFile()) << "after a write the position is the next record";
  file.ReadRecord(r0);
  EXPECT_EQ(r0.Name(), "three");
  EXPECT_TRUE(file.AtEndOfFile());
  file.Close();
  ASSERT_EQ(IoStatus, 0);
  auto want = UserFileBytes(users);
  want[testing_support::kRecordBytes + 291] = 0xF9;
  want[testing_support::kRecordBytes + 292] = 0xFF;
  EXPECT_EQ(ReadBytes(path), want);
}

TEST_F(UserFileTest, AtEndOfFileSeesRecordsAppendedMeanwhile) {
  const std::string path = dir_.File("user.lst");
  WriteBytes(path, UserFileBytes({{"one", 1, {}}}));
  UserFile file;
  file.Bind(path);
  file.Open();
  UserRecord r;
  file.ReadRecord(r);
  EXPECT_TRUE(file.AtEndOfFile());
  WriteBytes(path, UserFileBytes({{"one", 1, {}}, {"two", 2, {}}}));
  EXPECT_FALSE(file.AtEndOfFile());
  file.ReadRecord(r);
  EXPECT_EQ(r.Name(), "two");
  EXPECT_EQ(IoStatus, 0);
}

// A user file cut at any byte gives its whole records and then the partial-record code,
// and is never written to.
TEST_F(UserFileTest, AFileCutAtEveryPositionReadsItsWholeRecordsThenFails) {
  const std::string path = dir_.File("user.lst");
  const auto full = UserFileBytes({{"one", 1, {}}, {"two", 2, {}}, {"three", 3, {}}});
  for (std::size_t size = 0; size <= full.size(); ++size) {
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<long>(size));
    WriteBytes(path, cut);
    UserFile file;
    file.Bind(path);
    file.Open();
    ASSERT_EQ(IoStatus, 0);
    std::size_t whole = 0;
    UserRecord r;
    while (!file.AtEndOfFile()) {
      file.ReadRecord(r);
      if (IoStatus != 0) break;
      ++whole;
    }
    ASSERT_EQ(whole, size / testing_support::kRecordBytes) << size;
    ASSERT_EQ(console::TakeIoStatus(), size % testing_support::kRecordBytes == 0 ? 0 : 100) << size;
    file.Close();
    ASSERT_EQ(ReadBytes(path), cut) << size;
  }
}

TEST_F(UserFileTest, OpenFailures) {
  const std::string readonly = dir_.File("ro-user.lst");
  WriteBytes(readonly, UserFileBytes({{"one", 1, {{26, 1}}}}));
  ASSERT_EQ(chmod(readonly.c_str(), 0444), 0);
  ASSERT_EQ(mkdir(dir_.File("adir").c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::string path;
    int code;
  } cases[] = {
      {"missing file", dir_.File("user.lst"), 2},
      {"missing directory", dir_.File("nodir/user.lst"), 3},
      {"read-only file, also for the superuser", readonly, 5},
      {"a directory", dir_.File("adir"), 5},
  };
  for (const Case& c : cases) {
    UserFile file;
    file.Bind(c.path);
    file.Open();
    EXPECT_EQ(console::TakeIoStatus(), c.code) << c.what;
    file.ReadRecord(*std::make_unique<UserRecord>());
    EXPECT_EQ(console::TakeIoStatus(), 103) << c.what << ": a failed open leaves the file closed";
  }
  UserFile unbound;
  unbound.Open();
  EXPECT_EQ(console::TakeIoStatus(), 102);
}

TEST_F(UserFileTest, SeekPastTheEndIsAllowed) {
  const std::string path = dir_.File("user.lst");
  WriteBytes(path, UserFileBytes({{"one", 1, {}}}));
  UserFile file;
  file.Bind(path);
  file.Open();
  file.SeekRecord(5);
  EXPECT_EQ(IoStatus, 0);
  EXPECT_TRUE(file.AtEndOfFile());
  file.Close();
  file.Close();
  EXPECT_EQ(console::TakeIoStatus(), 103) << "closing a closed file";
}

}  // namespace
}  // namespace userfile
