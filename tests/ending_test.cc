#include "ending/ending.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace ending {
namespace {

TEST(RunErrorReportTest, Format) {
  EXPECT_EQ(FormatRunErrorReport(2, 4, 0x59), "Runtime error 002 at 0004:0059.\r\n");
  EXPECT_EQ(FormatRunErrorReport(101, 0x00AB, 0xFFFF), "Runtime error 101 at 00AB:FFFF.\r\n");
  EXPECT_EQ(FormatRunErrorReport(5, 0, 1), "Runtime error 005 at 0000:0001.\r\n");
}

TEST(CheckIoTest, PassesWhenNothingFailedAndTakeResets) {
  IoStatus = 0;
  CheckIo(host::kOk, Unit::kScreens);  // returns
  IoStatus = 7;
  EXPECT_EQ(TakeIoStatus(), 7);
  EXPECT_EQ(IoStatus, 0);
  CheckIo(Unit::kScreens);
}

// A failure ends the program with its code as exit status and the whole report, naming the
// failing call's unit and line, on standard output.
TEST(CheckIoTest, AFailureEndsTheProgramWithTheReport) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const int here = __LINE__ + 4;  // the line of the CheckIo call below
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    CheckIo(host::kPathNotFound, Unit::kGrantPoints);
    _exit(99);
  }
  close(out[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  char want[48];
  std::snprintf(want, sizeof want, "Runtime error 003 at 0004:%04X.\r\n", here);
  EXPECT_EQ(report, want);
}

}  // namespace
}  // namespace ending
