// A user file past 2 GiB and past 4 GiB, as a big board's or one with a hole in it: its records
// are read, locked and rewritten at their own offsets, on a 32-bit system and on Windows too,
// where an offset of 32 bits would wrap round. Runs with each system's file layer.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "host/file.h"
#include "support/user_fixture.h"
#include "userfile/user_file.h"

namespace userfile {
namespace {

using testing_support::FixtureUser;
using testing_support::kRecordBytes;
using testing_support::MakeRecord;

constexpr std::int64_t kRecord = static_cast<std::int64_t>(kRecordBytes);

std::vector<std::uint8_t> BytesAt(const std::string& path, std::int64_t offset, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<std::uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  if (!in) bytes.clear();
  return bytes;
}

void PutBytesAt(const std::string& path, std::int64_t offset,
                const std::vector<std::uint8_t>& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A board's node that holds one record locked as long as this lives: on POSIX a classic fcntl
// lock taken by a child process, on Windows LockFileEx through a handle of its own.
class NodeHoldingRecord {
 public:
  NodeHoldingRecord(const std::string& path, std::int64_t offset) {
#ifdef _WIN32
    handle_ =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    locked_ = handle_ != INVALID_HANDLE_VALUE &&
              LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         static_cast<DWORD>(kRecord), 0, &at);
#else
    int said[2];
    if (pipe(said) != 0 || pipe(go_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(go_[1]);
      const int fd = open(path.c_str(), O_RDWR);
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_start = static_cast<off_t>(offset);
      range.l_len = static_cast<off_t>(kRecord);
      const char ok = fd >= 0 && fcntl(fd, F_SETLK, &range) == 0 ? 'y' : 'n';
      (void)!write(said[1], &ok, 1);
      char end = 0;
      (void)!read(go_[0], &end, 1);  // until the parent closes its end
      _exit(0);
    }
    close(said[1]);
    close(go_[0]);
    char ok = 'n';
    locked_ = read(said[0], &ok, 1) == 1 && ok == 'y';
    close(said[0]);
#endif
  }
  ~NodeHoldingRecord() {
    LetGo();
  }
  NodeHoldingRecord(const NodeHoldingRecord&) = delete;
  NodeHoldingRecord& operator=(const NodeHoldingRecord&) = delete;

  bool locked() const {
    return locked_;
  }
  void LetGo() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    if (child_ > 0) {
      close(go_[1]);
      waitpid(child_, nullptr, 0);
      child_ = -1;
    }
#endif
  }

 private:
  bool locked_ = false;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  pid_t child_ = -1;
  int go_[2] = {-1, -1};
#endif
};

TEST(LargeUserFileTest, RecordsPast2And4GiBAreReadLockedAndRewrittenWhereTheyStand) {
  const std::string path = (std::filesystem::temp_directory_path() / ("talquil-large-" +
                                                                      std::to_string(
#ifdef _WIN32
                                                                          GetCurrentProcessId()
#else
                                                                          getpid()
#endif
                                                                              ) +
                                                                      ".lst"))
                               .string();
  // The record that straddles 2 GiB, and the first that starts past 4 GiB.
  const std::int64_t across_2gib = (std::int64_t{1} << 31) / kRecord;
  const std::int64_t past_4gib = (std::int64_t{1} << 32) / kRecord + 1;
  { std::ofstream(path, std::ios::binary); }
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>((past_4gib + 1) * kRecord));
  for (const std::int64_t n : {across_2gib, past_4gib}) {
    PutBytesAt(path, n * kRecord,
               MakeRecord(FixtureUser{"far " + std::to_string(n), 7, {{26, 1}}},
                          static_cast<int>(n % 1000)));
  }

  host::HostFile host;
  UserFile file(host);
  file.Bind(path);
  ASSERT_EQ(file.Open(), host::kOk);
  for (const std::int64_t n : {across_2gib, past_4gib}) {
    const auto before = BytesAt(path, n * kRecord, kRecordBytes);
    ASSERT_EQ(file.SeekRecord(n), host::kOk);
    UserRecord record;
    bool ended = true;
    ASSERT_EQ(file.ReadRecord(record, ended), host::kOk);
    ASSERT_FALSE(ended);
    EXPECT_EQ(record.Name(), "far " + std::to_string(n));
    {
      // The lock lands on the record itself: while a node holds it, the rewrite is refused.
      NodeHoldingRecord node(path, n * kRecord);
      ASSERT_TRUE(node.locked()) << "record " << n;
      EXPECT_EQ(file.RewriteRecord(n, testing_support::SetBalance(-321), record).result,
                host::kLockViolation)
          << "record " << n;
      EXPECT_EQ(BytesAt(path, n * kRecord, kRecordBytes), before) << "record " << n;
    }
    ASSERT_EQ(file.RewriteRecord(n, testing_support::SetBalance(-321), record).result, host::kOk)
        << "record " << n;
    auto want = before;
    testing_support::PutPoints(want, 0, -321);
    EXPECT_EQ(BytesAt(path, n * kRecord, kRecordBytes), want) << "record " << n;
    // Where the offset past 4 GiB would land if it wrapped round at 32 bits, the hole is still
    // a hole.
    if (n == past_4gib) {
      const std::int64_t wrapped = (n * kRecord) & 0xFFFFFFFF;
      EXPECT_EQ(BytesAt(path, wrapped, kRecordBytes), std::vector<std::uint8_t>(kRecordBytes, 0));
    }
  }
  EXPECT_EQ(file.Close(), host::kOk);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace userfile
