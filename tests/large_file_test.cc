// A user file past 2 GiB and past 4 GiB, as a big board's or one with a hole in it: its records
// are read and rewritten at their own offsets, on a 32-bit system too, where a long and a
// file offset of 32 bits would wrap round.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "host/file.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"
#include "userfile/user_file.h"

namespace userfile {
namespace {

using testing_support::FixtureUser;
using testing_support::kRecordBytes;
using testing_support::MakeRecord;

constexpr std::int64_t kRecord = static_cast<std::int64_t>(kRecordBytes);

std::vector<std::uint8_t> BytesAt(int fd, std::int64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  if (pread(fd, bytes.data(), count, static_cast<off_t>(offset)) != static_cast<ssize_t>(count)) {
    bytes.clear();
  }
  return bytes;
}

TEST(LargeUserFileTest, RecordsPast2And4GiBAreReadAndRewrittenWhereTheyStand) {
  static_assert(sizeof(off_t) == 8, "user files may pass 2 GiB on any system");
  testing_support::TempDir dir;
  const std::string path = dir.File("user.lst");
  // The record that straddles 2 GiB, and the first that starts past 4 GiB.
  const std::int64_t across_2gib = (std::int64_t{1} << 31) / kRecord;
  const std::int64_t past_4gib = (std::int64_t{1} << 32) / kRecord + 1;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>((past_4gib + 1) * kRecord)), 0) << "a sparse file";
  for (const std::int64_t n : {across_2gib, past_4gib}) {
    const auto record = MakeRecord(FixtureUser{"far " + std::to_string(n), 7, {{26, 1}}},
                                   static_cast<int>(n % 1000));
    ASSERT_EQ(pwrite(fd, record.data(), record.size(), static_cast<off_t>(n * kRecord)),
              static_cast<ssize_t>(record.size()));
  }

  host::HostFile host;
  UserFile file(host);
  file.Bind(path);
  ASSERT_EQ(file.Open(), host::kOk);
  for (const std::int64_t n : {across_2gib, past_4gib}) {
    const auto before = BytesAt(fd, n * kRecord, kRecordBytes);
    ASSERT_EQ(file.SeekRecord(n), host::kOk);
    UserRecord record;
    bool ended = true;
    ASSERT_EQ(file.ReadRecord(record, ended), host::kOk);
    ASSERT_FALSE(ended);
    EXPECT_EQ(record.Name(), "far " + std::to_string(n));
    ASSERT_EQ(file.RewriteRecord(n, -321, record), host::kOk);
    auto want = before;
    testing_support::PutPoints(want, 0, -321);
    EXPECT_EQ(BytesAt(fd, n * kRecord, kRecordBytes), want) << "record " << n;
    // Where the offset past 4 GiB would land if it wrapped round at 32 bits, the hole is still
    // a hole.
    if (n == past_4gib) {
      const std::int64_t wrapped = (n * kRecord) & 0xFFFFFFFF;
      EXPECT_EQ(BytesAt(fd, wrapped, kRecordBytes), std::vector<std::uint8_t>(kRecordBytes, 0));
    }
  }
  EXPECT_EQ(file.Close(), host::kOk);
  close(fd);
}

}  // namespace
}  // namespace userfile
