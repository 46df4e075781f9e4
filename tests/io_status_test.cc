/*
 * Checks how a failed file operation ends the program: a system error number and a path become a
 * small code, the code waits in the shared IoStatus, and CheckIo exits with it unless TakeIoStatus
 * has cleared it first.
 */
#include "console/io_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace console {
namespace {

TEST(RunErrorReportTest, Format) {
  EXPECT_EQ(FormatRunErrorReport(2, 4, 0x59), "Runtime error 002 at 0004:0059.\r\n");
  EXPECT_EQ(FormatRunErrorReport(101, 0x00AB, 0xFFFF), "Runtime error 101 at 00AB:FFFF.\r\n");
  EXPECT_EQ(FormatRunErrorReport(5, 0, 1), "Runtime error 005 at 0000:0001.\r\n");
}

TEST(IoCodeOfErrorTest, MapsTheHostsErrorNumbers) {
  testing_support::TempDir dir;
  // ENOENT alone is ambiguous, so the path decides: user.lst in an existing folder gives 2, under
  // the absent no-such-dir it gives 3.
  struct Case {
    int error;
    std::string path;
    int code;
  } cases[] = {
      {ENOENT, dir.File("user.lst"), 2},
      {ENOENT, "user.lst", 2},
      {ENOENT, dir.File("no-such-dir/user.lst"), 3},
      {ENOTDIR, dir.File("a/b"), 3},
      {EMFILE, "", 4},
      {ENFILE, "", 4},
      {EACCES, "", 5},
      {EPERM, "", 5},
      {EROFS, "", 5},
      {EISDIR, "", 5},
      {ENOSPC, "", 101},
      {EFBIG, "", 101},
      {EIO, "", 162},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IoCodeOfError(c.error, c.path), c.code) << c.error << " " << c.path;
  }
}

TEST(CheckIoTest, PassesWhenNothingFailedAndTakeResets) {
  IoStatus = 0;
  CheckIo(1);  // returns
  // Taking the 7 must also clear it, or the next CheckIo would end the test program itself.
  IoStatus = 7;
  EXPECT_EQ(TakeIoStatus(), 7);
  EXPECT_EQ(IoStatus, 0);
  CheckIo(1);
}

TEST(CheckIoDeathTest, AFailureEndsTheProgramWithItsCode) {
  // The block runs in a child process; its exit status is the pending 3, not the 9 passed to
  // CheckIo.
  EXPECT_EXIT(
      {
        IoStatus = 3;
        CheckIo(9);
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace console
