// The journal's file on Windows, under wine: the mark a pass holds on its journal keeps out
// every undo beside it, and a flush the system refuses is told, never taken for done.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "host/codes.h"
#include "host/file.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class WindowsJournalTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("talquil-journal-" + std::to_string(reinterpret_cast<std::uintptr_t>(this) % 100000));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// While the pass's open of its journal holds the mark, every other open sees it, however
// often it looks (a look takes nothing that lasts) and whether or not it could take a shared
// hold itself; once the pass closes its journal, none does.
TEST_F(WindowsJournalTest, TheMarkOfAJournalBeingWrittenKeepsOutEveryOtherOpen) {
  const std::string name = File("pass.jnl");
  host::HostFile pass;
  ASSERT_EQ(pass.CreateNewWrittenThrough(name, 0600), host::kOk);
  ASSERT_EQ(pass.MarkBeingWritten(), host::kOk);
  ASSERT_EQ(pass.WriteAll("talquil journal 1\n"), host::kOk);
  host::HostFile undo;
  host::HostFile another_undo;
  ASSERT_EQ(undo.Open(name, host::FileAccess::kRead), host::kOk);
  ASSERT_EQ(another_undo.Open(name, host::FileAccess::kRead), host::kOk);
  EXPECT_TRUE(undo.BeingWrittenElsewhere());
  EXPECT_TRUE(another_undo.BeingWrittenElsewhere());
  EXPECT_TRUE(undo.BeingWrittenElsewhere()) << "looked at twice";
  EXPECT_EQ(pass.Close(), host::kOk);
  EXPECT_FALSE(undo.BeingWrittenElsewhere()) << "the pass has ended";
  EXPECT_FALSE(another_undo.BeingWrittenElsewhere());
  EXPECT_EQ(undo.Close(), host::kOk);
  EXPECT_EQ(another_undo.Close(), host::kOk);
}

// A flush the system refuses (of a handle opened for reading alone) gives its refusal; one of
// a handle open for writing is done.
TEST_F(WindowsJournalTest, AFlushTheSystemRefusesIsTold) {
  const std::string name = File("pass.jnl");
  host::HostFile written;
  ASSERT_EQ(written.CreateNewWrittenThrough(name, 0600), host::kOk);
  ASSERT_EQ(written.WriteAll("talquil journal 1\n"), host::kOk);
  EXPECT_EQ(written.Sync(), host::kOk);
  host::HostFile read;
  ASSERT_EQ(read.Open(name, host::FileAccess::kRead), host::kOk);
  EXPECT_FALSE(read.Sync().ok()) << "a handle for reading alone cannot be flushed";
  EXPECT_EQ(read.Close(), host::kOk);
  EXPECT_EQ(written.Close(), host::kOk);
}

}  // namespace
