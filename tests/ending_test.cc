#include "ending/ending.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "support/emulator.h"
#include "support/fake_terminal.h"
#include "userfile/status_panel.h"

namespace ending {
namespace {

TEST(RunErrorReportTest, Format) {
  EXPECT_EQ(FormatRunErrorReport(2, 4, 0x59), "Runtime error 002 at 0004:0059.\r\n");
  EXPECT_EQ(FormatRunErrorReport(101, 0x00AB, 0xFFFF), "Runtime error 101 at 00AB:FFFF.\r\n");
  EXPECT_EQ(FormatRunErrorReport(5, 0, 1), "Runtime error 005 at 0000:0001.\r\n");
}

// What a child process that ended inside a check left: its exit status, what it wrote to
// standard output, and what its terminal was sent.
struct Ended {
  int status = -1;
  std::string out;
  std::string err;
  std::string terminal;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fd);
  return text;
}

// Runs `body` in a child process on a console whose terminal is a fake one, as main runs the
// program's work; the child ends with 99 when the body returns.
template <typename Body>
Ended InChild(Body body) {
  int out[2];
  int err[2];
  int terminal[2];
  if (pipe(out) != 0 || pipe(err) != 0 || pipe(terminal) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    close(terminal[0]);
    auto fake = std::make_unique<testing_support::FakeTerminal>(true);
    fake->set_copy_fd(terminal[1]);
    if (console::StartConsole(std::move(fake)) != host::kOk) _exit(98);
    // As main runs its work: an ending unwinds to here, and ends the child with its status.
    driver::RunToTheEnd([&body] {
      body();
      return 99;
    });
  }
  close(out[1]);
  close(err[1]);
  close(terminal[1]);
  Ended ended;
  // Each pipe holds far less than the system's pipe buffer, so one may be read after the other.
  ended.terminal = ReadAll(terminal[0]);
  ended.out = ReadAll(out[0]);
  ended.err = ReadAll(err[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  return ended;
}

// A check after an operation that went well returns, after a console operation too; the child
// ends with 99 only when the body returns.
TEST(CheckIoTest, ReturnsWhenNothingFailed) {
  const Ended ended = InChild([] {
    CheckIo(host::kOk, Unit::kScreens);
    CheckIo(Unit::kScreens);
  });
  EXPECT_EQ(ended.status, 99);
  EXPECT_EQ(ended.out, "");
}

// A failure ends the program with its code as exit status and the whole report, naming the
// failing call's unit and line, on standard output.
TEST(CheckIoTest, AFailureEndsTheProgramWithTheReport) {
  const int here = __LINE__ + 1;  // the line of the CheckIo call below
  const Ended ended = InChild([] { CheckIo(host::kPathNotFound, Unit::kGrantPoints); });
  EXPECT_EQ(ended.status, 3);
  char want[48];
  std::snprintf(want, sizeof want, "Runtime error 003 at 0004:%04X.\r\n", here);
  EXPECT_EQ(ended.out, want);
}

// A failure is told below the report once the terminal is given back, with what its result
// and the check carried: the file's name as it was opened, escaped, and the first of the
// check's reason, the result's own words, the program's words for its code, the system's.
// Nothing a failure before it left behind is told.
TEST(CheckIoTest, AFailureIsToldWithTheFileAndTheReasonItCarries) {
  struct Case {
    const char* what;
    host::IoResult result;
    std::string file;
    std::string reason;
    std::string told;
  } cases[] = {
      {"the system's words", host::IoResult::Refused(EACCES), "user.lst", "",
       std::string("talquil: user.lst: ") + std::strerror(EACCES)},
      {"the file's name escaped", host::IoResult::Refused(EIO), "a\033]52;c;x\a", "",
       std::string("talquil: a\\033]52;c;x\\a: ") + std::strerror(EIO)},
      {"the result's own words",
       {host::kAccessDenied, "the file is marked read-only"},
       "user.lst",
       "",
       "talquil: user.lst: the file is marked read-only"},
      {"the check's reason first", host::IoResult::Refused(ENOSPC), "user.lst",
       "record 3 was put back", "talquil: user.lst: record 3 was put back"},
      {"the program's words for its code before the system's", host::IoResult::Refused(ESPIPE), "",
       "", "talquil: a file without positions (a pipe or a terminal), not a file of records"},
      {"a code alone", host::kAccessDenied, "tallyq.cfg", "", "talquil: tallyq.cfg: access denied"},
  };
  for (const Case& c : cases) {
    const Ended ended = InChild([&c] {
      // Refusals made and mapped before the check lend it nothing.
      (void)host::IoResult::Refused(ENOENT);
      (void)host::IoCodeOfError(EROFS);
      CheckIo(c.result, Unit::kUndo, c.file, c.reason);
    });
    EXPECT_EQ(ended.status, c.result.code()) << c.what;
    EXPECT_EQ(ended.err, c.told + "\n") << c.what;
  }
}

// A break is answered at the check after any operation: with a failed read pending too (a
// read cut short by the break fails as a short read would) the program ends as after a break,
// never with the read's report; and after an operation that went well it ends all the same.
TEST(CheckIoTest, ABreakIsAnsweredAtEveryCheck) {
  struct Case {
    const char* what;
    host::IoCode code;
  } cases[] = {
      {"a failure pending with it", host::kPartialRecord},
      {"nothing failed", host::kOk},
  };
  for (const Case& c : cases) {
    const Ended ended = InChild([&c] {
      host::RequestBreak();
      CheckIo(c.code, Unit::kGrantPoints);
    });
    EXPECT_EQ(ended.status, host::kBreakStatus) << c.what;
    EXPECT_EQ(ended.out, "") << c.what << ": no report";
    testing_support::Emulator emu(80, 25);
    emu.Feed(ended.terminal);
    EXPECT_EQ(emu.Row(1), "^C") << c.what << ": the break is answered on the terminal";
  }
}

// main's body runs under a guard: an allocation failure that escapes it ends the program with
// the report for "not enough memory", not as another failure, and the terminal is given back.
TEST(RunToTheEndTest, AnEscapingAllocationFailureIsReportedAsOutOfMemory) {
  const Ended ended = InChild([] {
    driver::RunToTheEnd([]() -> int {
      console::SetTextColor(14);
      console::WriteText("working");
      CheckIo(Unit::kStatusPanel, Place{0x1234});
      throw std::bad_alloc();
    });
  });
  EXPECT_EQ(ended.status, host::kOutOfMemory);
  // The report names the unit and the line of the check that passed last: the failure came
  // after it.
  EXPECT_EQ(ended.out, "Runtime error 008 at 0006:1234.\r\n");
  testing_support::Emulator emu(80, 25);
  emu.Feed(ended.terminal);
  EXPECT_EQ(emu.Row(1), "working") << "the screen was brought up to date first";
}

// Any other exception that escapes main's body ends the program as a general failure (162),
// with the report naming the last check that passed and the exception's words told, and the
// terminal is given back first: it is never left raw, nor the run taken for done.
TEST(RunToTheEndTest, AnUnforeseenExceptionEndsAsAGeneralFailure) {
  struct Case {
    const char* what;
    void (*thrown)();
    std::string told;
  } cases[] = {
      {"a standard exception", [] { throw std::length_error("a\033]0;x\a text"); },
       "talquil: a failure the program did not foresee: a\\033]0;x\\a text\n"},
      {"anything else", [] { throw 7; }, "talquil: a failure the program did not foresee\n"},
  };
  for (const Case& c : cases) {
    const Ended ended = InChild([&c] {
      driver::RunToTheEnd([&c]() -> int {
        console::WriteText("working");
        CheckIo(Unit::kUndo, Place{0x2345});
        c.thrown();
        return 0;
      });
    });
    EXPECT_EQ(ended.status, 162) << c.what;
    EXPECT_EQ(ended.out, "Runtime error 162 at 0009:2345.\r\n") << c.what;
    EXPECT_EQ(ended.err, c.told) << c.what;
    testing_support::Emulator emu(80, 25);
    emu.Feed(ended.terminal);
    EXPECT_EQ(emu.Row(1), "working") << c.what << ": the terminal was given back";
  }
}

// An ending that passes the progress row takes it off the screen, also one that comes while
// the row's label is written, before the row is its owner's.
TEST(RunToTheEndTest, AnEndingTakesTheProgressRowWithIt) {
  struct Case {
    const char* what;
    bool break_before_the_label;
  } cases[] = {
      {"a break while its label is written", true},
      {"a break once it is shown", false},
  };
  for (const Case& c : cases) {
    const Ended ended = InChild([&c] {
      console::MoveCursor(1, 14);
      console::WriteText("panel");
      if (c.break_before_the_label) host::RequestBreak();
      const userfile::ProgressRow row(5000, {});
      host::RequestBreak();
      CheckIo(Unit::kGrantPoints);
    });
    EXPECT_EQ(ended.status, 255) << c.what;
    testing_support::Emulator emu(80, 25);
    emu.Feed(ended.terminal);
    EXPECT_EQ(emu.Row(14), "panel") << c.what;
    EXPECT_EQ(emu.Row(16), "") << c.what << ": the row and what the break wrote on it go";
  }
}

TEST(RunToTheEndTest, TheBodysStatusIsTheExitStatus) {
  EXPECT_EQ(InChild([] { driver::RunToTheEnd([] { return 0; }); }).status, 0);
  EXPECT_EQ(InChild([] { driver::RunToTheEnd([] { return 255; }); }).status, 255);
}

}  // namespace
}  // namespace ending
