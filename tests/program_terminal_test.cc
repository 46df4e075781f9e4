// The same scenarios against each build of the program: this machine's, talquil.exe under
// wine and the arm64 build under qemu, each on a pseudo-terminal read through libvterm. A case
// for a build that is not at hand is skipped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/programs.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/screen_checks.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::ExpectShown;
using testing_support::FixtureUser;
using testing_support::kBanner;
using testing_support::kPathMessage;
using testing_support::kPathPrompt;
using testing_support::kZ;
using testing_support::Program;
using testing_support::ProgramUnderTest;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::Trimmed;

class EveryProgramTest : public testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    const auto found = testing_support::Find(GetParam());
    if (!found) GTEST_SKIP() << "this build is not at hand";
    p_ = *found;
  }
  ProgramUnderTest p_;
};

TEST_P(EveryProgramTest, TheBannerAndTheUsageScreen) {
  TempDir dir;
  PtySession s({}, dir.path(), p_.options);
  EXPECT_EQ(s.WaitExit(p_.wait_ms).status, 0);
  ExpectShown(s, 1, 1, kBanner, 14);
  // The Windows console has no blinking cells: blinking light red shows as light red.
  ExpectShown(s, 11, 10, "Error! Cfgfile not found, so you must enter the parameters!", 12,
              p_.blinks);
  ExpectShown(s, 20, 12, "Usage : TALQUIL pathtodata flag filepoints", 15);
  ExpectShown(s, 18, 14, "Example : TALQUIL C:\\QRX\\DATA\\ Z 32000", 9);
}

TEST_P(EveryProgramTest, APassByteForByte) {
  Board board({{"Ada Quill", 120, {{kZ, 1}}},
               {"Bram Ledger", -40, {}},
               {"Cleo Tally", 7, {{kZ, 9}}},
               {"Dora Byte", 32000, {{kZ, 255}}}});
  PtySession s({board.DataPath(), "Z", "-2"}, board.path(), p_.options);
  const auto result = s.WaitExit(p_.wait_ms);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, -2));
  ExpectShown(s, 1, 1, kBanner, 14);
  ExpectShown(s, 1, 4, "            Giving all users with flag Z -2 filepoints", 5);
  ExpectShown(s, 10, 10, "User Name      : ", 9);
  ExpectShown(s, 28, 10, "Dora Byte", 14);
  EXPECT_EQ(Trimmed(s.Text(28, 11, 30)), "Yes");
  EXPECT_EQ(Trimmed(s.Text(28, 12, 30)), "32000");
  EXPECT_EQ(Trimmed(s.Text(28, 13, 30)), "-2");
  EXPECT_EQ(s.cursor_row(), 14);
  if (p_.keeps_modes) {
    EXPECT_TRUE(s.ModesAsAtStart());
  }
}

// A pass that keeps a journal, then its undo: the user file as it was, byte for byte, on every
// system (a journal written on one is read on the same one). The options stand after the
// arguments, as a sysop adds them; a mistyped one is refused before anything is touched.
TEST_P(EveryProgramTest, APassWithAJournalAndItsUndo) {
  Board board({{"Ada Quill", 120, {{kZ, 1}}},
               {"Bram Ledger", -40, {}},
               {"Cleo Tally", 7, {{kZ, 9}}},
               {"Dora Byte", 32000, {{kZ, 255}}}});
  const std::string journal = board.File("pass.jnl");
  {
    PtySession mistyped({board.DataPath(), "Z", "-2", "--jurnal", journal}, board.path(),
                        p_.options);
    EXPECT_EQ(mistyped.WaitExit(p_.wait_ms).status, 87);
    EXPECT_EQ(board.UserFile(), board.Original());
    EXPECT_EQ(access(journal.c_str(), F_OK), -1) << "no journal made";
  }
  {
    PtySession pass({board.DataPath(), "Z", "-2", "--journal", journal}, board.path(), p_.options);
    EXPECT_EQ(pass.WaitExit(p_.wait_ms).status, 0);
  }
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, -2));
  const auto bytes = ReadBytes(journal);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("record 2 7 -2 Cleo Tally"), std::string::npos) << text;
  PtySession undo({"--undo=" + journal}, board.path(), p_.options);
  EXPECT_EQ(undo.WaitExit(p_.wait_ms).status, 0) << undo.Dump();
  EXPECT_EQ(board.UserFile(), board.Original());
}

// The configuration mode with its editing keys: Backspace erases a character, Ctrl-A the line,
// and Ctrl-D takes the character last entered at the next position, from the line before.
// (Ctrl-S is left out: wine leaves the terminal's flow control on, so it would stop output.)
TEST_P(EveryProgramTest, TheConfigurationModeWithItsEditingKeys) {
  TempDir dir;
  PtySession s({"-c"}, dir.path(), p_.options);
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt), p_.wait_ms)) << s.Dump();
  // A path with no colon fails everywhere; a POSIX path passes where the system has them.
  s.Send(
      "ab\x7f\x7f"
      "DATA\\\r");
  ASSERT_TRUE(s.WaitForText(kPathMessage, p_.wait_ms)) << s.Dump();
  const std::string path = p_.posix_paths ? "/srv/board/" : "C:\\QRX\\DATA\\";
  s.Send("zz\x01" + path + "x\x7f\r");
  ASSERT_TRUE(s.WaitForText("Enter the FLAG", p_.wait_ms)) << s.Dump();
  s.Send("ZZ\r");
  ASSERT_TRUE(s.WaitForText("Please enter ONE CHARACTER", p_.wait_ms)) << s.Dump();
  // Ctrl-D re-enters the Z of the answer before.
  s.Send("\x04\r32000\r");
  EXPECT_EQ(s.WaitExit(p_.wait_ms).status, 0) << s.Dump();
  const auto bytes = ReadBytes(dir.File("tallyq.cfg"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            testing_support::SettingsFileText(path, "Z", "32000"));
  EXPECT_TRUE(s.WaitForText("Please restart the program!"));
}

// Answers piped to the configuration mode, as `printf ... | talquil -c` gives them: a pipe
// whose writer is gone once they are written, read to its end (under wine a pipe from a Linux
// program cannot be looked into, and was taken for one that had ended).
TEST_P(EveryProgramTest, AnswersPipedToTheConfigurationMode) {
  TempDir dir;
  const auto result = testing_support::RunHeadless(
      {"-c"}, dir.path(), "C:\\BBS\\DATA\\\r\nZ\r\n500\r\n", -1, p_.wait_ms, p_.options);
  EXPECT_EQ(result.status, 0) << result.err;
  const auto bytes = ReadBytes(dir.File("tallyq.cfg"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            testing_support::SettingsFileText("C:\\BBS\\DATA\\", "Z", "500"));
}

// An option pasted from a text that made its "--" an em dash, or a fullwidth hyphen-minus as
// an East Asian input method does, is refused, touching nothing, whatever code page the
// system hands the arguments in (the PC's has neither, and would make them "-" or "?").
TEST_P(EveryProgramTest, APastedEmDashIsRefused) {
  Board board({{"Ada", 1, {{kZ, 1}}}, {"Bram", 2, {}}});
  const std::string em = "\xe2\x80\x94";
  const std::string fullwidth = "\xef\xbc\x8d";
  const struct {
    std::string word;
    const char* told;
  } cases[] = {
      {em + "dry-run", "starts with an em dash (U+2014), not with --"},
      {em + em + "n", "starts with an em dash (U+2014), not with --"},
      {fullwidth + fullwidth + "dry-run",
       "starts with a fullwidth hyphen-minus (U+FF0D), not with --"},
  };
  for (const auto& c : cases) {
    const auto result = testing_support::RunHeadless({board.DataPath(), "Z", "500", c.word},
                                                     board.path(), {}, -1, p_.wait_ms, p_.options);
    EXPECT_EQ(result.status, 87) << c.word;
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << c.word;
  }
}

// A preview piped into `head -1` ends quietly once head has gone: by SIGPIPE where there is
// one (the shell shows 141), on Windows with 109, DOS's code for a pipe that was ended.
TEST_P(EveryProgramTest, APreviewIntoHeadEndsQuietly) {
  // Far more lines than a pipe holds.
  std::vector<FixtureUser> users;
  for (int i = 0; i < 5000; ++i) users.push_back({"user " + std::to_string(i), 7, {{kZ, 1}}});
  Board board(users);
  testing_support::StartOptions into_head = p_.options;
  into_head.launcher = "/bin/bash";
  into_head.launcher_args = {"-c", "\"$0\" \"$@\" | head -1; exit \"${PIPESTATUS[0]}\""};
  if (!p_.options.launcher.empty()) {
    into_head.launcher_args.push_back(p_.options.launcher);
    into_head.launcher_args.insert(into_head.launcher_args.end(), p_.options.launcher_args.begin(),
                                   p_.options.launcher_args.end());
  }
  const auto result = testing_support::RunHeadless({"--dry-run", board.DataPath(), "Z", "9"},
                                                   board.path(), {}, -1, p_.wait_ms, into_head);
  EXPECT_EQ(result.status, GetParam() == Program::kWindows ? 109 : 141) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.starts_with("Preview, nothing is written: ")) << result.out;
  EXPECT_EQ(board.UserFile(), board.Original());
}

TEST_P(EveryProgramTest, AMissingFolderEndsWithTheReportAndCode3) {
  TempDir dir;
  PtySession s({dir.path() + "/nowhere/", "Z", "5"}, dir.path(), p_.options);
  const auto result = s.WaitExit(p_.wait_ms);
  EXPECT_EQ(result.status, 3);
  if (p_.report_on_terminal) {
    EXPECT_NE(s.Dump().find("Runtime error 003 at "), std::string::npos) << s.Dump();
  } else {
    EXPECT_TRUE(testing_support::IsReport(result.out, 3)) << result.out;
  }
}

TEST_P(EveryProgramTest, ABreakEndsThePassWith255) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 1000; ++i) users.push_back({"user " + std::to_string(i), 1, {{kZ, 1}}});
  Board board(users);
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), p_.options);
  ASSERT_TRUE(s.WaitForText("user 20", p_.wait_ms)) << s.Dump();
  s.Send("\x03");
  EXPECT_EQ(s.WaitExit(p_.wait_ms).status, 255);
  EXPECT_NE(s.Dump().find("^C"), std::string::npos) << s.Dump();
  EXPECT_NE(board.UserFile(), board.AfterPass(kZ, 9)) << "the pass was cut short";
  if (p_.keeps_modes) {
    EXPECT_TRUE(s.ModesAsAtStart());
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgramTest,
                         testing::Values(Program::kNative, Program::kWindows, Program::kArm64),
                         [](const testing::TestParamInfo<Program>& info) {
                           switch (info.param) {
                             case Program::kNative:
                               return std::string("Native");
                             case Program::kWindows:
                               return std::string("WindowsUnderWine");
                             case Program::kArm64:
                               return std::string("Arm64UnderQemu");
                           }
                           return std::string();
                         });

}  // namespace
