// The pass in-process, on a console whose pause does not wait: user files too large to run
// with real pauses, a board that changes a record while the pass handles it, and a user file
// laid out by hand.

#include "userfile/grant_points.h"

#include <gtest/gtest.h>

#include <fstream>

#include "console/console.h"
#include "host/file.h"
#include "support/fake_terminal.h"
#include "support/file_seam.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"

namespace userfile {
namespace {

using testing_support::FixtureUser;
using testing_support::kRecordBytes;
using testing_support::MakeRecord;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

void StartHeadless() {
  ASSERT_EQ(console::StartConsole(std::make_unique<testing_support::FakeTerminal>(false)),
            host::kOk);
}

TEST(GrantPointsTest, RewritesTheRightRecordsPastRecord32767) {
  testing_support::TempDir dir;
  const std::string path = dir.File("user.lst");
  constexpr int kRecords = 40000;
  const std::vector<int> flagged = {0, 32767, 32768, 32769, 39999};
  auto user = [&](int i) {
    FixtureUser u{"user " + std::to_string(i), static_cast<std::int16_t>(i % 1000), {}};
    if (std::find(flagged.begin(), flagged.end(), i) != flagged.end()) u.flags = {{7, 1}};
    return u;
  };
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kRecords; ++i) {
      const auto r = MakeRecord(user(i), i);
      out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
    }
  }
  StartHeadless();
  host::HostFile file;
  EXPECT_EQ(GrantPoints({dir.path() + "/", "g", 4321, ""}, file), 0);

  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> got(kRecordBytes);
  for (int i = 0; i < kRecords; ++i) {
    in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size()));
    ASSERT_TRUE(in) << i;
    auto want = MakeRecord(user(i), i);
    if (!user(i).flags.empty()) testing_support::PutPoints(want, 0, 4321);
    ASSERT_EQ(got, want) << "record " << i;
  }
  EXPECT_EQ(in.peek(), EOF);
}

// A user file as a board writes it, laid out here byte by byte: three records of 2389 bytes,
// the second with flag C set.
TEST(GrantPointsTest, AUserFileMadeByHand) {
  testing_support::TempDir dir;
  std::vector<std::uint8_t> file(3 * 2389, 0x11);
  for (int r = 0; r < 3; ++r) {
    std::uint8_t* record = file.data() + r * 2389;
    record[0] = 2;  // the name: two characters
    record[1] = 'U';
    record[2] = static_cast<std::uint8_t>('0' + r);
    for (int flag = 856; flag <= 881; ++flag) record[flag] = 0;
  }
  file[2389 + 855 + 3] = 1;  // record 1, flag C
  WriteBytes(dir.File("user.lst"), file);
  StartHeadless();
  host::HostFile users;
  EXPECT_EQ(GrantPoints({dir.path() + "/", "c", -2, ""}, users), 0);
  auto want = file;
  want[2389 + 291] = 0xFE;  // -2, low byte first
  want[2389 + 292] = 0xFF;
  const auto got = ReadBytes(dir.File("user.lst"));
  EXPECT_EQ(got.size(), 7167u);
  EXPECT_EQ(got, want);
}

// The board changes a flagged record while the pass handles it: right after the read that
// shows the record, before the pass rewrites it. The rewrite keeps the board's change.
class BoardMeanwhile final : public testing_support::ForwardingFile {
 public:
  BoardMeanwhile(std::string path, int after_read) : path_(std::move(path)), at_(after_read) {}
  // Each read of a record from a file on disk is one read of its 2389 bytes.
  host::IoResult Read(std::span<std::uint8_t> into, std::size_t& got) override {
    const host::IoResult code = ForwardingFile::Read(into, got);
    if (++reads_ == at_) {
      auto bytes = ReadBytes(path_);
      for (std::size_t b = 1000; b < 1010; ++b) bytes[kRecordBytes + b] = 0xEE;
      WriteBytes(path_, bytes);
    }
    return code;
  }

 private:
  std::string path_;
  int at_;
  int reads_ = 0;
};

TEST(GrantPointsTest, ChangesTheBoardMadeBeforeTheRewriteAreKept) {
  testing_support::TempDir dir;
  const std::vector<FixtureUser> users = {{"u0", 1, {}}, {"u1", 2, {{26, 1}}}, {"u2", 3, {}}};
  const std::string path = dir.File("user.lst");
  WriteBytes(path, testing_support::UserFileBytes(users));
  // Reads: record 0, record 1 to show it, record 1 again before the rewrite, record 2.
  StartHeadless();
  BoardMeanwhile file(path, 2);
  EXPECT_EQ(GrantPoints({dir.path() + "/", "Z", 700, ""}, file), 0);
  auto want = testing_support::ExpectedAfterPass(users, 26, 700);
  for (std::size_t b = 1000; b < 1010; ++b) want[kRecordBytes + b] = 0xEE;
  EXPECT_EQ(ReadBytes(path), want);
}

}  // namespace
}  // namespace userfile
