// The system's error numbers as the program's codes: errno on POSIX, GetLastError() on
// Windows, each to the number DOS gave the same refusal.

#include "host/codes.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace host {
namespace {

TEST(IoCodeOfErrorTest, MapsTheHostsErrorNumbers) {
  struct Case {
    long error;
    int code;
  } cases[] = {
#ifdef _WIN32
      {ERROR_FILE_NOT_FOUND, 2},      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_INVALID_NAME, 3},        {ERROR_FILENAME_EXCED_RANGE, 3},
      {ERROR_BAD_PATHNAME, 3},        {ERROR_INVALID_DRIVE, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5},
      {ERROR_SHARING_VIOLATION, 5},   {ERROR_LOCK_VIOLATION, 33},
      {ERROR_WRITE_PROTECT, 5},       {ERROR_INVALID_HANDLE, 6},
      {ERROR_NOT_ENOUGH_MEMORY, 8},   {ERROR_OUTOFMEMORY, 8},
      {ERROR_NEGATIVE_SEEK, 25},      {ERROR_SEEK_ON_DEVICE, 25},
      {ERROR_DISK_FULL, 101},         {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_GEN_FAILURE, 162},       {ERROR_INVALID_PARAMETER, 162},
      {ERROR_FILE_EXISTS, 80},        {ERROR_ALREADY_EXISTS, 80},
#else
      {ENOENT, 2},  {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},  {EMFILE, 4},   {ENFILE, 4},
      {EACCES, 5},  {EPERM, 5},    {EROFS, 5},        {EISDIR, 5}, {EBADF, 6},    {ENOMEM, 8},
      {ESPIPE, 25}, {ENOSPC, 101}, {EFBIG, 101},      {EIO, 162},  {EINVAL, 162}, {EEXIST, 80},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(IoCodeOfError(c.error), c.code) << c.error;
}

}  // namespace
}  // namespace host
