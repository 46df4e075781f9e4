// The Windows file layer, run under wine: the user file's codes for what a board's machine
// refuses, and the settings file put in place of the old one.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "host/file.h"
#include "host/replacement.h"
#include "support/user_fixture.h"
#include "userfile/user_file.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class WindowsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("talquil-test-" + std::to_string(reinterpret_cast<std::uintptr_t>(this) % 100000));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_all, ec);
    }
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
};

TEST_F(WindowsFileTest, OpenFailuresGiveTheWindowsCodes) {
  Write("ro.lst", std::string(2389, 'r'));
  fs::permissions(File("ro.lst"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(File("adir"));
  struct Case {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"missing file", File("user.lst"), 2}, {"missing folder", File("nowhere\\user.lst"), 3},
      {"read-only file", File("ro.lst"), 5}, {"a folder", File("adir"), 5},
      {"the NUL device", "NUL", 5},
  };
  for (const Case& c : cases) {
    host::HostFile host;
    userfile::UserFile file(host);
    file.Bind(c.name);
    EXPECT_EQ(file.Open().code(), c.code) << c.what;
  }
}

TEST_F(WindowsFileTest, RecordsAreReadSoughtAndRewrittenInPlace) {
  Write("user.lst", std::string(2389, 'a') + std::string(2389, 'b'));
  host::HostFile host;
  userfile::UserFile file(host);
  file.Bind(File("user.lst"));
  ASSERT_EQ(file.Open(), host::kOk);
  userfile::UserRecord record;
  bool ended = true;
  ASSERT_EQ(file.ReadRecord(record, ended), host::kOk);
  ASSERT_EQ(file.ReadRecord(record, ended), host::kOk);
  EXPECT_EQ(record.bytes[0], 'b');
  ASSERT_EQ(file.RewriteRecord(1, testing_support::SetBalance(-2), record).result, host::kOk);
  ASSERT_EQ(file.ReadRecord(record, ended), host::kOk);
  EXPECT_TRUE(ended) << "the rewrite leaves the position after the record";
  Write("tail.lst", std::string(2389, 'a') + "part");
  host::HostFile tail_host;
  userfile::UserFile tail(tail_host);
  tail.Bind(File("tail.lst"));
  ASSERT_EQ(tail.Open(), host::kOk);
  ASSERT_EQ(tail.ReadRecord(record, ended), host::kOk);
  EXPECT_EQ(tail.ReadRecord(record, ended), host::kPartialRecord) << "a partial record is short";
  EXPECT_EQ(tail.Close(), host::kOk);
  EXPECT_EQ(file.Close(), host::kOk);
  const std::string after = Read("user.lst");
  ASSERT_EQ(after.size(), 2u * 2389);
  EXPECT_EQ(static_cast<unsigned char>(after[2389 + 291]), 0xFE);
  EXPECT_EQ(static_cast<unsigned char>(after[2389 + 292]), 0xFF);
  EXPECT_EQ(after.substr(0, 2389), std::string(2389, 'a'));
}

// Another program that holds the user file without sharing it (an editor that locks it whole)
// makes the open fail as access denied, the code a board's sysop knows.
TEST_F(WindowsFileTest, AUserFileHeldWithoutSharingIsRefusedWithCode5) {
  Write("user.lst", std::string(2389, 'a'));
  const HANDLE holder = CreateFileA(File("user.lst").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  host::HostFile host;
  userfile::UserFile file(host);
  file.Bind(File("user.lst"));
  EXPECT_EQ(file.Open(), host::kAccessDenied);
  CloseHandle(holder);
  EXPECT_EQ(file.Open(), host::kOk) << "once it is let go";
  EXPECT_EQ(file.Close(), host::kOk);
}

// A running board keeps the user file open for reading and writing and shares it fully: the
// pass opens it and rewrites a record all the same.
TEST_F(WindowsFileTest, AUserFileTheBoardHoldsOpenWithSharingIsRewritten) {
  Write("user.lst", std::string(2389, 'a') + std::string(2389, 'b'));
  const HANDLE board = CreateFileA(File("user.lst").c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(board, INVALID_HANDLE_VALUE);
  host::HostFile host;
  userfile::UserFile file(host);
  file.Bind(File("user.lst"));
  ASSERT_EQ(file.Open(), host::kOk);
  userfile::UserRecord record;
  EXPECT_EQ(file.RewriteRecord(1, testing_support::SetBalance(300), record).result, host::kOk);
  EXPECT_EQ(file.Close(), host::kOk);
  CloseHandle(board);
  const std::string after = Read("user.lst");
  ASSERT_EQ(after.size(), 2u * 2389);
  EXPECT_EQ(static_cast<unsigned char>(after[2389 + 291]), 0x2C);  // 300, low byte first
  EXPECT_EQ(static_cast<unsigned char>(after[2389 + 292]), 0x01);
  EXPECT_EQ(after.substr(0, 2389), std::string(2389, 'a'));
}

// A board's node holds a record locked just as the pass comes to rewrite it: the lock is
// refused at once, never waited for, so the pass's own 10 s limit and a break still hold.
TEST_F(WindowsFileTest, ALockANodeHoldsIsRefusedAtOnce) {
  Write("user.lst", std::string(2389, 'a') + std::string(2389, 'b'));
  const HANDLE node = CreateFileA(File("user.lst").c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(node, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  at.Offset = 2389;
  ASSERT_TRUE(
      LockFileEx(node, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 2389, 0, &at));
  host::HostFile host;
  ASSERT_EQ(host.Open(File("user.lst"), host::FileAccess::kReadWrite), host::kOk);
  auto lock = std::async(std::launch::async, [&host] { return host.Lock(2389, 2389); });
  if (lock.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
    ADD_FAILURE() << "the lock waited for the node";
    UnlockFileEx(node, 0, 2389, 0, &at);  // so that the waiting lock can end
  }
  EXPECT_EQ(lock.get(), host::kLockViolation);
  UnlockFileEx(node, 0, 2389, 0, &at);
  CloseHandle(node);
  EXPECT_EQ(host.Close(), host::kOk);
}

TEST_F(WindowsFileTest, ANewSettingsFileTakesThePlaceOfTheOld) {
  Write("tallyq.cfg", "old settings\r\n");
  {
    host::FileReplacement file;
    ASSERT_EQ(file.Begin(File("tallyq.cfg")), host::kOk);
    ASSERT_EQ(file.Write("new\r\n"), host::kOk);
    ASSERT_EQ(file.Commit(), host::kOk);
  }
  EXPECT_EQ(Read("tallyq.cfg"), "new\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "no temporary file stays";
}

// A settings file rewritten in place (where no new file can stand beside it) is cut first: a
// longer old file leaves nothing of its tail after the new legend.
TEST_F(WindowsFileTest, ALongerFileRewrittenInPlaceKeepsNoOldTail) {
  const std::string old =
      "C:\\A\\VERY\\LONG\\OLD\\PATH\\\r\nZ\r\n32000\r\n" + std::string(200, '-') + "\r\n";
  Write("tallyq.cfg", old);
  host::HostFile file;
  ASSERT_EQ(file.CreateOrTruncate(File("tallyq.cfg"), 0666), host::kOk);
  ASSERT_EQ(file.WriteAll("C:\\X\\\r\nA\r\n5\r\n"), host::kOk);
  ASSERT_EQ(file.Close(), host::kOk);
  EXPECT_EQ(Read("tallyq.cfg"), "C:\\X\\\r\nA\r\n5\r\n");
}

// A settings file written over in place is cut to the new bytes' length only after they are
// written: the cut keeps what is before it, and the handle's place stays where it was.
TEST_F(WindowsFileTest, AFileIsCutToItsNewLengthWhereItStands) {
  Write("tallyq.cfg", "C:\\A\\LONG\\OLD\\PATH\\\r\nZ\r\n32000\r\n");
  host::HostFile file;
  ASSERT_EQ(file.Open(File("tallyq.cfg"), host::FileAccess::kReadWrite), host::kOk);
  ASSERT_EQ(file.WriteAll("C:\\X\\\r\nA\r\n5\r\n"), host::kOk);
  ASSERT_EQ(file.Seek(0), host::kOk);
  ASSERT_EQ(file.SetSize(13), host::kOk);
  std::int64_t size = 0;
  ASSERT_EQ(file.Size(size), host::kOk);
  EXPECT_EQ(size, 13);
  std::int64_t at = 0;
  ASSERT_EQ(file.Position(at), host::kOk);
  EXPECT_EQ(at, 0);
  ASSERT_EQ(file.Close(), host::kOk);
  EXPECT_EQ(Read("tallyq.cfg"), "C:\\X\\\r\nA\r\n5\r\n");
}

// Given up part-way, the replacement leaves the old file as it was and no temporary file.
TEST_F(WindowsFileTest, AnAbandonedReplacementLeavesTheOldFile) {
  Write("tallyq.cfg", "old settings\r\n");
  {
    host::FileReplacement file;
    ASSERT_EQ(file.Begin(File("tallyq.cfg")), host::kOk);
    ASSERT_EQ(file.Write("half"), host::kOk);
  }
  EXPECT_EQ(Read("tallyq.cfg"), "old settings\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
