// The system's error numbers as the program's codes: errno on POSIX, GetLastError() on
// Windows, each to the number DOS gave the same refusal.

#include "host/codes.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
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

// A result carries why it failed to the check that tells it: the system's words for a
// refusal, the program's own words where it gave them, nothing for a code alone. Making one
// stores nothing anywhere else, so a refusal never lends its words to a later failure.
TEST(IoResultTest, CarriesItsOwnReason) {
#ifdef _WIN32
  const long refusal = ERROR_DISK_FULL;
#else
  const long refusal = ENOSPC;
#endif
  const IoResult refused = IoResult::Refused(refusal);
  EXPECT_EQ(refused, kShortWrite);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.OwnWords(), "");
#ifdef _WIN32
  EXPECT_FALSE(refused.SystemWords().empty());
  EXPECT_NE(refused.SystemWords().back(), '\n') << "the line end is the program's";
#else
  EXPECT_EQ(refused.SystemWords(), std::strerror(ENOSPC));
#endif

  const IoResult later = kShortWrite;
  EXPECT_EQ(later.SystemWords(), "") << "the refusal before lends it no words";
  (void)IoCodeOfError(refusal);
  EXPECT_EQ(later.SystemWords(), "") << "nor does a mapping of an error number";

  // The result keeps a pointer to its own words: a text that goes before it cannot be given.
  static_assert(!std::is_constructible_v<IoResult, IoCode, const char*>);
  static_assert(!std::is_constructible_v<IoResult, IoCode, std::string>);
  static_assert(std::is_constructible_v<IoResult, IoCode, const char(&)[5]>);
  const IoResult own{kAccessDenied, "the file is marked read-only"};
  EXPECT_EQ(own.OwnWords(), "the file is marked read-only");
  EXPECT_EQ(own.SystemWords(), "");
  EXPECT_EQ(IoResult::Refused(kPathNotFound, refusal), kPathNotFound);
  EXPECT_EQ(IoResult::Refused(kPathNotFound, refusal).SystemWords(), refused.SystemWords());

  const IoResult ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok, kOk);
  EXPECT_EQ(ok.SystemWords(), "");
}

}  // namespace
}  // namespace host
