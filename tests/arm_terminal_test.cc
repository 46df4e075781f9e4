// The arm64 build of talquil, as a Raspberry Pi runs it, under qemu-aarch64 on a pseudo-terminal,
// read through libvterm as the native program is: a pass byte for byte, the configuration mode,
// the run-time error report and a break; and user files carried between x86-64 and ARM both
// ways, which must be the same bytes. The build names the programs and qemu
// (TALLYQUILL_ARM64_EXE); without them the tests are skipped.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/screen_checks.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::ExpectShown;
using testing_support::FixtureUser;
using testing_support::IsReport;
using testing_support::kBanner;
using testing_support::kZ;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::StartOptions;
using testing_support::TempDir;
using testing_support::Trimmed;

constexpr int kWaitMs = 30000;  // an emulated program starts slowly
const std::string kPathPrompt = "Enter the path to the data files. e.g. C:\\QRX\\DATA\\ : ";

// How to start a program of the arm64 build under qemu, or nothing when it is not at hand.
std::optional<StartOptions> UnderQemu(const std::string& program) {
  if (program.empty()) return std::nullopt;
  StartOptions options;
  options.program = program;
  options.launcher = TALQUIL_QEMU_PATH;
  return options;
}

#define START_UNDER_QEMU(options)                                         \
  const std::optional<StartOptions> options = UnderQemu(TALQUIL_ARM_EXE); \
  if (!options) GTEST_SKIP() << "no arm64 build (TALLYQUILL_ARM64_EXE)"

TEST(ArmTest, APassByteForByte) {
  START_UNDER_QEMU(options);
  Board board({{"Ada Quill", 120, {{kZ, 1}}},
               {"Bram Ledger", -40, {}},
               {"Cleo Tally", 7, {{kZ, 9}}},
               {"Dora Byte", 32000, {{kZ, 255}}}});
  PtySession s({board.DataPath(), "Z", "-2"}, board.path(), *options);
  const auto result = s.WaitExit(kWaitMs);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, -2));
  ExpectShown(s, 1, 1, kBanner, 14);
  ExpectShown(s, 1, 4, "            Giving all users with flag Z -2 filepoints", 5);
  ExpectShown(s, 28, 10, "Dora Byte", 14);
  EXPECT_EQ(Trimmed(s.Text(28, 12, 30)), "32000");
  EXPECT_EQ(Trimmed(s.Text(28, 13, 30)), "-2");
  EXPECT_EQ(s.cursor_row(), 14);
  EXPECT_TRUE(s.ModesAsAtStart());
}

TEST(ArmTest, TheConfigurationMode) {
  START_UNDER_QEMU(options);
  TempDir dir;
  PtySession s({"-c"}, dir.path(), *options);
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt), kWaitMs)) << s.Dump();
  s.Send("ab\x7f\x7f/srv/board/\r");
  ASSERT_TRUE(s.WaitForText("Enter the FLAG", kWaitMs)) << s.Dump();
  s.Send("ZZ\r");
  ASSERT_TRUE(s.WaitForText("Please enter ONE CHARACTER", kWaitMs)) << s.Dump();
  s.Send("Z\r32000\r");
  EXPECT_EQ(s.WaitExit(kWaitMs).status, 0) << s.Dump();
  const auto bytes = ReadBytes(dir.File("tallyq.cfg"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            testing_support::SettingsFileText("/srv/board/", "Z", "32000"));
  EXPECT_TRUE(s.WaitForText("Please restart the program!"));
}

TEST(ArmTest, AMissingFolderEndsWithTheReportAndCode3) {
  START_UNDER_QEMU(options);
  TempDir dir;
  PtySession s({dir.path() + "/nowhere/", "Z", "5"}, dir.path(), *options);
  const auto result = s.WaitExit(kWaitMs);
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(IsReport(result.out, 3)) << result.out;
}

TEST(ArmTest, ABreakEndsThePassWith255) {
  START_UNDER_QEMU(options);
  std::vector<FixtureUser> users;
  for (int i = 0; i < 1000; ++i) users.push_back({"user " + std::to_string(i), 1, {{kZ, 1}}});
  Board board(users);
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), *options);
  ASSERT_TRUE(s.WaitForText("user 20", kWaitMs)) << s.Dump();
  s.Send("\x03");
  EXPECT_EQ(s.WaitExit(kWaitMs).status, 255);
  EXPECT_NE(s.Dump().find("^C"), std::string::npos) << s.Dump();
  EXPECT_NE(board.UserFile(), board.AfterPass(kZ, 9)) << "the pass was cut short";
  EXPECT_TRUE(s.ModesAsAtStart());
}

// A user file carried from one machine to the other: the sample tool of each writes the same
// bytes, and each program's pass over the other's file leaves the same bytes too. The record
// size and the byte order of the balance are the board's, not the machine's.
TEST(ArmTest, UserFilesCarriedBetweenX86AndArmAreTheSameBytes) {
  START_UNDER_QEMU(options);
  TempDir made_on_arm;
  TempDir made_here;
  testing_support::RunResult arm_made = testing_support::RunHeadless(
      {made_on_arm.path(), "40"}, made_on_arm.path(), {}, -1, kWaitMs, [] {
        StartOptions o;
        o.program = TALQUIL_ARM_SAMPLE;
        o.launcher = TALQUIL_QEMU_PATH;
        return o;
      }());
  ASSERT_EQ(arm_made.status, 0) << arm_made.err;
  testing_support::RunResult here_made =
      testing_support::RunHeadless({made_here.path(), "40"}, made_here.path(), {}, -1, kWaitMs, [] {
        StartOptions o;
        o.program = TALQUIL_NATIVE_SAMPLE;
        return o;
      }());
  ASSERT_EQ(here_made.status, 0) << here_made.err;
  const auto arm_file = ReadBytes(made_on_arm.File("user.lst"));
  ASSERT_EQ(arm_file.size(), 40u * testing_support::kRecordBytes);
  EXPECT_EQ(arm_file, ReadBytes(made_here.File("user.lst")));

  // The ARM program's pass over the file made here, and this machine's over the ARM one's.
  PtySession on_arm({made_here.path() + "/", "Z", "4660"}, made_here.path(), *options);
  EXPECT_EQ(on_arm.WaitExit(kWaitMs).status, 0);
  PtySession here({made_on_arm.path() + "/", "Z", "4660"}, made_on_arm.path(), 80, 25);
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
