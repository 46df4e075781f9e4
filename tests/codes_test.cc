// The system's error numbers as the program's codes.

#include "host/codes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace host {
namespace {

TEST(IoCodeOfErrorTest, MapsTheHostsErrorNumbers) {
  struct Case {
    int error;
    int code;
  } cases[] = {
      {ENOENT, 2},  {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},  {EMFILE, 4},   {ENFILE, 4},
      {EACCES, 5},  {EPERM, 5},    {EROFS, 5},        {EISDIR, 5}, {EBADF, 6},    {ENOMEM, 8},
      {ESPIPE, 25}, {ENOSPC, 101}, {EFBIG, 101},      {EIO, 162},  {EINVAL, 162},
  };
  for (const Case& c : cases) EXPECT_EQ(IoCodeOfError(c.error), c.code) << c.error;
}

}  // namespace
}  // namespace host
