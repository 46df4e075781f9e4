// Holds a lock on one record of a user file, as a board's node does while it updates that
// user: it locks the record, works on it for a while, writes its change and lets go.
//   record_lock_holder FILE RECORD HOLD [BALANCE]
// On POSIX the lock is a classic fcntl write lock (F_SETLK), on Windows LockFileEx's. The
// holder prints "locked" once it holds the lock. HOLD is a number of milliseconds, or the name
// of a file to wait for (a test makes it when it has seen what it must see). Then it writes
// 0xEE over bytes 1000 to 1009 of the record and, when BALANCE is given, that balance, then
// unlocks and ends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr long kRecordSize = 2389;
constexpr long kBalanceOffset = 291;

#ifdef _WIN32
using Handle = HANDLE;

bool OpenFile(const char* name, Handle& file) {
  file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file != INVALID_HANDLE_VALUE;
}
OVERLAPPED At(long offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  return at;
}
bool LockRecord(Handle file, long offset) {
  OVERLAPPED at = At(offset);
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kRecordSize, 0,
                    &at) != 0;
}
void UnlockRecord(Handle file, long offset) {
  OVERLAPPED at = At(offset);
  UnlockFileEx(file, 0, kRecordSize, 0, &at);
}
bool Exists(const char* name) {
  return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}
bool WriteAt(Handle file, long offset, const std::string& bytes) {
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, &at) &&
         n == bytes.size();
}
void Hold(long ms) {
  Sleep(static_cast<DWORD>(ms));
}
#else
using Handle = int;

bool OpenFile(const char* name, Handle& file) {
  file = open(name, O_RDWR);
  return file >= 0;
}
bool ChangeLock(Handle file, short type, long offset) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = kRecordSize;
  return fcntl(file, F_SETLK, &range) == 0;
}
bool LockRecord(Handle file, long offset) {
  return ChangeLock(file, F_WRLCK, offset);
}
void UnlockRecord(Handle file, long offset) {
  ChangeLock(file, F_UNLCK, offset);
}
bool Exists(const char* name) {
  return access(name, F_OK) == 0;
}
bool WriteAt(Handle file, long offset, const std::string& bytes) {
  return pwrite(file, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size());
}
void Hold(long ms) {
  usleep(static_cast<useconds_t>(ms) * 1000);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fputs("usage: record_lock_holder FILE RECORD HOLD [BALANCE]\n", stderr);
    return 2;
  }
  const long offset = std::atol(argv[2]) * kRecordSize;
  const char* const hold = argv[3];
  const bool until_file = *hold < '0' || *hold > '9';
  Handle file{};
  if (!OpenFile(argv[1], file) || !LockRecord(file, offset)) {
    std::fputs("record_lock_holder: cannot open or lock the record\n", stderr);
    return 1;
  }
  std::puts("locked");
  std::fflush(stdout);
  if (until_file) {
    while (!Exists(hold)) Hold(10);
  } else {
    Hold(std::atol(hold));
  }
  bool written = WriteAt(file, offset + 1000, std::string(10, '\xEE'));
  if (argc == 5) {
    const auto balance = static_cast<std::uint16_t>(std::atoi(argv[4]));
    const std::string bytes = {static_cast<char>(balance & 0xFF), static_cast<char>(balance >> 8)};
    written = WriteAt(file, offset + kBalanceOffset, bytes) && written;
  }
  UnlockRecord(file, offset);
  return written ? 0 : 1;
}
