// The arm64 build of talquil, as a Raspberry Pi runs it, under qemu-aarch64: user files carried
// between x86-64 and ARM both ways, which must be the same bytes. What every build must do
// stands in program_terminal_test.cc.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/board.h"
#include "support/programs.h"
#include "support/pty_session.h"

namespace {

namespace ts = testing_support;
using ts::ReadBytes;
using ts::TempDir;

// A user file carried from one machine to the other: the sample tool of each writes the same
// bytes, and each program's pass over the other's file leaves the same bytes too. The record
// size and the byte order of the balance are the board's, not the machine's.
TEST(ArmTest, UserFilesCarriedBetweenX86AndArmAreTheSameBytes) {
  const std::optional<ts::ProgramUnderTest> found = ts::Find(ts::Program::kArm64);
  if (!found) GTEST_SKIP() << "no arm64 build (TALLYQUILL_ARM64_EXE)";
  const ts::StartOptions* const options = &found->options;
  const int kWaitMs = found->wait_ms;
  TempDir made_on_arm;
  TempDir made_here;
  testing_support::RunResult arm_made = testing_support::RunHeadless(
      {made_on_arm.path(), "40"}, made_on_arm.path(), {}, -1, kWaitMs, [options] {
        ts::StartOptions o;
        o.program = testing_support::ArmSampleTool();
        o.launcher = options->launcher;
        return o;
      }());
  ASSERT_EQ(arm_made.status, 0) << arm_made.err;
  testing_support::RunResult here_made =
      testing_support::RunHeadless({made_here.path(), "40"}, made_here.path(), {}, -1, kWaitMs, [] {
        ts::StartOptions o;
        o.program = testing_support::NativeSampleTool();
        return o;
      }());
  ASSERT_EQ(here_made.status, 0) << here_made.err;
  const auto arm_file = ReadBytes(made_on_arm.File("user.lst"));
  ASSERT_EQ(arm_file.size(), 40u * testing_support::kRecordBytes);
  EXPECT_EQ(arm_file, ReadBytes(made_here.File("user.lst")));

  // The ARM program's pass over the file made here, and this machine's over the ARM one's.
  ts::PtySession on_arm({made_here.path() + "/", "Z", "4660"}, made_here.path(), *options);
  EXPECT_EQ(on_arm.WaitExit(kWaitMs).status, 0);
  ts::PtySession here({made_on_arm.path() + "/", "Z", "4660"}, made_on_arm.path(), 80, 25);
  EXPECT_EQ(here.WaitExit(kWaitMs).status, 0);
  const auto after = ReadBytes(made_here.File("user.lst"));
  EXPECT_EQ(after, ReadBytes(made_on_arm.File("user.lst")));
  EXPECT_NE(after, arm_file) << "the pass changed something";
  // 4660 is 0x1234: the low byte first, as the board keeps it.
  bool flagged_seen = false;
  for (std::size_t r = 0; r < after.size(); r += testing_support::kRecordBytes) {
    if (after[r + 881] == 0) continue;
    flagged_seen = true;
    EXPECT_EQ(after[r + 291], 0x34);
    EXPECT_EQ(after[r + 292], 0x12);
  }
  EXPECT_TRUE(flagged_seen);
}

}  // namespace
