// The configuration mode as the operator uses it: typed answers, their tests, the editing
// keys, the settings file it writes, and its failures.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/screen_checks.h"
#include "support/texts.h"

namespace {

using testing_support::kBanner;
using testing_support::kFlagMessage;
using testing_support::kFlagPrompt;
using testing_support::kPathMessage;
using testing_support::kPathPrompt;
using testing_support::kPointsMessage;
using testing_support::kPointsPrompt;
using testing_support::kTitle;

using testing_support::Board;
using testing_support::ExpectShown;
using testing_support::IsReport;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::TempDir;
using testing_support::Trimmed;
using testing_support::WriteBytes;

const std::string kLegend =
    "---------------\r\nLine 1 = Path to data\r\nLine 2 = Flag\r\nLine 3 = File Points\r\n";

// A row as the screen shows it: trailing blanks are not told from empty cells.
std::string Shown(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string SettingsText(const std::string& dir) {
  const auto bytes = ReadBytes(dir + "/tallyq.cfg");
  return {bytes.begin(), bytes.end()};
}

// Types an answer at the prompt that stands on `row` and waits for what follows it.
void Answer(PtySession& s, const std::string& typed, const std::string& then) {
  s.Send(typed + "\r");
  ASSERT_TRUE(s.WaitForText(then)) << "after " << typed << ":\n" << s.Dump();
}

void ExpectPrompt(const PtySession& s, int row, const std::string& prompt,
                  const std::string& answer) {
  EXPECT_EQ(s.Row(row), Shown(prompt + answer)) << s.Dump();
  ExpectShown(s, 1, row, prompt, 9);
  ExpectShown(s, static_cast<int>(prompt.size()) + 1, row, answer, 15);
}

void ExpectMessage(const PtySession& s, int row, const std::string& message) {
  EXPECT_EQ(s.Row(row), Shown(message));
  ExpectShown(s, 1, row, message, 12, true);
}

TEST(ConfigModeTest, AsksUntilEachAnswerPassesThenWritesTheSettingsFile) {
  Board board({{"Ada", 1, {{26, 1}}}, {"Bram", 2, {{2, 1}}}});
  // A folder whose name holds a colon and a backslash, so the answer passes its test and
  // still names a real place on this machine.
  const std::string data_dir = board.path() + "/b:\\";
  ASSERT_EQ(mkdir(data_dir.c_str(), 0755), 0);
  const std::string data_path = "b:\\/";  // relative to the current folder
  rename(board.UserFilePath().c_str(), (data_dir + "/user.lst").c_str());
  WriteBytes(board.File("tallyq.cfg"), std::string(500, '#'));

  PtySession s({"-c"}, board.path());
  ASSERT_TRUE(s.WaitForText(Shown(kPathPrompt))) << s.Dump();
  ExpectShown(s, 1, 1, kBanner, 14);
  EXPECT_EQ(s.Row(2), "");
  ExpectShown(s, 1, 3, kTitle, 5);
  EXPECT_EQ(s.Row(4), "");
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_column(), static_cast<int>(kPathPrompt.size()) + 1);

  Answer(s, "C:", kPathMessage);
  ExpectPrompt(s, 5, kPathPrompt, "C:");
  ExpectMessage(s, 6, kPathMessage);
  EXPECT_EQ(s.cursor_row(), 7);
  s.Send("DATA\\\r");
  ASSERT_TRUE(s.WaitForRow(8, kPathMessage)) << s.Dump();
  ExpectMessage(s, 8, kPathMessage);
  s.Send("WRONG\r");
  ASSERT_TRUE(s.WaitForRow(11, kPathPrompt)) << s.Dump();
  ExpectMessage(s, 10, kPathMessage);
  ExpectPrompt(s, 11, kPathPrompt, "");
  Answer(s, data_path, Shown(kFlagPrompt));
  ExpectPrompt(s, 11, kPathPrompt, data_path);

  Answer(s, "AB", Shown(kFlagMessage));
  ExpectMessage(s, 13, kFlagMessage);
  Answer(s, "z", Shown(kPointsPrompt));

  // Seven failures in a row run past the bottom row: the screen scrolls, each line keeping
  // the color it was written in.
  for (const std::string bad : {"32001", "12a", "12 ", "", "WRONG", "40000", "1.5"}) {
    s.Send(bad + "\r");
  }
  ASSERT_TRUE(s.WaitForRow(23, kPointsPrompt + "1.5")) << s.Dump();
  ASSERT_TRUE(s.WaitForRow(25, kPointsPrompt)) << s.Dump();
  EXPECT_EQ(s.Row(23), kPointsPrompt + "1.5") << s.Dump();
  ExpectMessage(s, 24, kPointsMessage);
  ExpectPrompt(s, 25, kPointsPrompt, "");
  EXPECT_EQ(s.Row(1), kPathPrompt + "C:") << "the first screen scrolled up by four rows";
  ExpectShown(s, 1, 1, kPathPrompt, 9);
  ExpectMessage(s, 2, kPathMessage);

  s.Send("-5\r");
  const auto result = s.WaitExit();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(s.Row(1), kBanner);
  EXPECT_EQ(s.Row(3), kTitle);
  for (int row : {2, 4, 5, 6, 9, 10}) EXPECT_EQ(s.Row(row), "") << row << "\n" << s.Dump();
  EXPECT_EQ(s.Row(7), "Creating your configuration file in CURRENT DIRECTORY!!!!!");
  ExpectShown(s, 1, 7, "Creating your configuration file in CURRENT DIRECTORY!!!!!", 10);
  ExpectShown(s, 1, 8, "Make sure you run this in the SAME directory as THE .CFG!!!", 10);
  EXPECT_EQ(s.Row(11), "Please restart the program!");
  ExpectShown(s, 1, 11, "Please restart the program!", 4);
  EXPECT_EQ(s.cursor_row(), 12);
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_TRUE(s.EchoAndLineModeOn());

  EXPECT_EQ(SettingsText(board.path()), data_path + "\r\nz\r\n-5\r\n" + kLegend);
  EXPECT_EQ(testing_support::ListDir(board.path()).size(), 2u) << "the folder and the file only";

  // The next run without arguments takes its settings from the new file.
  PtySession next({}, board.path());
  EXPECT_EQ(next.WaitExit().status, 0);
  EXPECT_EQ(next.Row(4), "            Giving all users with flag z -5 filepoints");
  const auto bytes = ReadBytes(data_dir + "/user.lst");
  EXPECT_EQ(bytes[291], 0xFB) << "Ada has flag Z";
  EXPECT_EQ(bytes[292], 0xFF);
  EXPECT_EQ(bytes[testing_support::kRecordBytes + 291], 2) << "Bram has not";
}

TEST(ConfigModeTest, TheExampleValuesGiveA101ByteFile) {
  TempDir dir;
  PtySession s({"-C", "more", "args"}, dir.path());
  ASSERT_TRUE(s.WaitForText(Shown(kPathPrompt)));
  Answer(s, "C:\\QRX\\DATA\\", Shown(kFlagPrompt));
  Answer(s, "Z", Shown(kPointsPrompt));
  s.Send("32000\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  const std::string text = SettingsText(dir.path());
  EXPECT_EQ(text, "C:\\QRX\\DATA\\\r\nZ\r\n32000\r\n" + kLegend);
  EXPECT_EQ(text.size(), 101u);
}

TEST(ConfigModeTest, EditingKeys) {
  TempDir dir;
  PtySession s({"-c"}, dir.path());
  ASSERT_TRUE(s.WaitForText(Shown(kPathPrompt)));
  // Backspace as DEL and as BS, Ctrl-S, a lone Escape, an arrow key that is ignored.
  s.Send("ab\x7f\b");
  s.Send("C:\\DATAx\x13");
  ASSERT_TRUE(s.WaitForText(kPathPrompt + "C:\\DATA")) << s.Dump();
  s.Send("\x1b");
  EXPECT_TRUE(s.WaitForRow(5, kPathPrompt)) << "a lone Escape erases the line\n" << s.Dump();
  s.Send("\x1b[D\x1bOA");
  // Beyond 126 characters nothing more is taken; the typed line wraps on the screen.
  s.Send("C:\\" + std::string(130, 'x') + "\r");
  ASSERT_TRUE(s.WaitForText(Shown(kFlagPrompt))) << s.Dump();
  // Ctrl-D re-enters the character last entered at the next position, from the line before.
  s.Send("\x04\r");
  ASSERT_TRUE(s.WaitForText(Shown(kPointsPrompt))) << s.Dump();
  // Ctrl-F re-enters all of them: the path line again, which is no number.
  s.Send("\x06\r");
  ASSERT_TRUE(s.WaitForText(kPointsMessage)) << s.Dump();
  // Ctrl-A erases the line.
  s.Send(
      "77\x01"
      "9\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(SettingsText(dir.path()), "C:\\" + std::string(123, 'x') + "\r\nC\r\n9\r\n" + kLegend);
}

// Typed characters are kept in the PC character set; Ctrl-Z and Ctrl-\ are keys like any
// other here (ignored), not suspend or quit.
TEST(ConfigModeTest, TypedCharactersAndControlKeys) {
  TempDir dir;
  PtySession s({"-c"}, dir.path());
  ASSERT_TRUE(s.WaitForText(Shown(kPathPrompt)));
  s.Send("C:\\\x1a\x1c\xc3\x9c\\\r");
  ASSERT_TRUE(s.WaitForText(Shown(kFlagPrompt))) << s.Dump();
  EXPECT_EQ(s.Row(5), kPathPrompt + "C:\\Ü\\");
  s.Send("\xc3\xa9\r-7\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(SettingsText(dir.path()), "C:\\\x9a\\\r\n\x82\r\n-7\r\n" + kLegend);
}

TEST(ConfigModeTest, ABreakAtAPromptLeavesTheSettingsFileUntouched) {
  for (const int sig : {0, SIGTERM}) {
    TempDir dir;
    WriteBytes(dir.File("tallyq.cfg"), "old\r\nA\r\n1\r\n");
    PtySession s({"-c"}, dir.path());
    ASSERT_TRUE(s.WaitForText(Shown(kPathPrompt)));
    Answer(s, "C:\\X\\", Shown(kFlagPrompt));
    s.Send("Q");
    ASSERT_TRUE(s.WaitForText(kFlagPrompt + "Q"));
    if (sig == 0) {
      s.Send("\x03");
    } else {
      s.Signal(sig);
    }
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, 255) << sig;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(s.Row(6), kFlagPrompt + "Q^C") << s.Dump();
    EXPECT_EQ(s.cursor_row(), 7);
    EXPECT_EQ(SettingsText(dir.path()), "old\r\nA\r\n1\r\n");
    EXPECT_TRUE(s.EchoAndLineModeOn());
  }
}

TEST(ConfigModeTest, ASettingsFileThatCannotBeReplacedFailsAfterTheNotices) {
  for (const bool directory : {false, true}) {
    TempDir dir;
    if (directory) {
      ASSERT_EQ(mkdir(dir.File("tallyq.cfg").c_str(), 0755), 0);
    } else {
      WriteBytes(dir.File("tallyq.cfg"), "kept\r\n");
      ASSERT_EQ(chmod(dir.File("tallyq.cfg").c_str(), 0444), 0);
    }
    PtySession s({"-c"}, dir.path());
    ASSERT_TRUE(s.WaitForText(Shown(kPathPrompt)));
    s.Send("C:\\X\\\rZ\r5\r");
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, 5);
    EXPECT_TRUE(IsReport(result.out, 5));
    EXPECT_EQ(s.Row(8), "Make sure you run this in the SAME directory as THE .CFG!!!");
    EXPECT_EQ(s.Row(11), "") << "no request to restart";
    EXPECT_EQ(testing_support::ListDir(dir.path()), std::vector<std::string>{"tallyq.cfg"});
    if (!directory) {
      EXPECT_EQ(SettingsText(dir.path()), "kept\r\n");
    }
  }
}

TEST(ConfigModeTest, AWriteThatFailsPartWayLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string old = "C:\\OLD\\\r\nA\r\n1\r\n" + kLegend;
  WriteBytes(dir.File("tallyq.cfg"), old);
  // Files may grow to 40 bytes only: the new file stops in its third line.
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\QRX\\DATA\\\nZ\n32000\n", 40);
  EXPECT_EQ(result.status, 101);
  EXPECT_TRUE(IsReport(result.out, 101));
  EXPECT_EQ(SettingsText(dir.path()), old);
  EXPECT_EQ(testing_support::ListDir(dir.path()), std::vector<std::string>{"tallyq.cfg"});
}

// strace, which stops the program at a chosen system call of the settings write.
bool HaveStrace() {
  return access("/usr/bin/strace", X_OK) == 0;
}

testing_support::RunResult ConfigureUnderStrace(const std::string& dir,
                                                std::vector<std::string> strace_args) {
  testing_support::StartOptions options;
  options.launcher = "/usr/bin/strace";
  options.launcher_args = std::move(strace_args);
  return RunHeadless({"-c"}, dir, "C:\\QRX\\DATA\\\nZ\n32000\n", -1, 60000, options);
}

// A kill or a break at any moment of the settings write before the new file takes the old
// one's place leaves the old file, or no file where there was none, and no other name: the
// new text has no name of its own until then.
TEST(ConfigModeTest, AKillOrABreakDuringTheSettingsWriteLeavesNoOtherFile) {
  if (!HaveStrace()) GTEST_SKIP() << "strace stops the write at a chosen call";
  const std::string old = "C:\\OLD\\\r\nA\r\n1\r\n" + kLegend;
  const std::string written = "C:\\QRX\\DATA\\\r\nZ\r\n32000\r\n" + kLegend;
  struct Case {
    const char* what;
    const char* inject;
    bool old_file;
    int status;
  } cases[] = {
      {"a kill at the new file's sync", "inject=fsync:signal=KILL:when=1", true, 1000 + SIGKILL},
      {"a kill as it is named", "inject=linkat:signal=KILL:when=1", true, 1000 + SIGKILL},
      {"a kill with no old file", "inject=fsync:signal=KILL:when=1", false, 1000 + SIGKILL},
      {"a break at the new file's sync", "inject=fsync:signal=TERM:when=1", true, 255},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.old_file) WriteBytes(dir.File("tallyq.cfg"), old);
    const auto result = ConfigureUnderStrace(dir.path(), {"-f", "-o", "/dev/null", "-e", c.inject});
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
    const auto names = testing_support::ListDir(dir.path());
    if (c.old_file || c.status == 255) {
      EXPECT_EQ(names, std::vector<std::string>{"tallyq.cfg"}) << c.what;
      const std::string now = SettingsText(dir.path());
      EXPECT_TRUE(now == old || now == written) << c.what << ": " << now;
    } else {
      EXPECT_EQ(names, std::vector<std::string>{}) << c.what;
    }
  }
}

// Where the file system has no unnamed files (strace refuses the first, as such a file system
// does), the new text goes to a named temporary beside the old file: a failed or broken
// write still leaves the old file alone, the temporary removed as the ending unwinds.
TEST(ConfigModeTest, ANamedTemporaryIsRemovedWhenTheWriteFails) {
  if (!HaveStrace()) GTEST_SKIP() << "strace refuses the unnamed file";
  const std::string old = "C:\\OLD\\\r\nA\r\n1\r\n" + kLegend;
  struct Case {
    const char* what;
    std::vector<std::string> more;  // strace's arguments beyond the refusal
    long size_limit;
    int status;
  } cases[] = {
      {"a file size limit in its third line", {}, 40, 101},
      {"a break at its sync", {"-e", "inject=fsync:signal=TERM:when=1"}, -1, 255},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBytes(dir.File("tallyq.cfg"), old);
    testing_support::StartOptions options;
    options.launcher = "/usr/bin/strace";
    options.launcher_args = {"-f",
                             "-o",
                             "/dev/null",
                             "-P",
                             ".",
                             "-e",
                             "trace=openat,fsync",
                             "-e",
                             "inject=openat:error=EOPNOTSUPP:when=1"};
    options.launcher_args.insert(options.launcher_args.end(), c.more.begin(), c.more.end());
    const auto result = RunHeadless({"-c"}, dir.path(), "C:\\QRX\\DATA\\\nZ\n32000\n", c.size_limit,
                                    60000, options);
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
    EXPECT_EQ(testing_support::ListDir(dir.path()), std::vector<std::string>{"tallyq.cfg"})
        << c.what;
    if (c.status != 255) {
      EXPECT_EQ(SettingsText(dir.path()), old) << c.what;
    }
  }
}

// The new settings file is on the disk before it takes the old one's place, and the folder
// after, so that a power cut right after configuration loses neither; a file rewritten in
// place (it has a second name) is on the disk before it is closed.
TEST(ConfigModeTest, TheSettingsFileIsSyncedBeforeItsMoveAndTheFolderAfter) {
  if (!HaveStrace()) GTEST_SKIP() << "strace shows the calls";
  for (const bool second_name : {false, true}) {
    TempDir dir;
    WriteBytes(dir.File("tallyq.cfg"), std::string("C:\\OLD\\\r\n"));
    if (second_name) {
      ASSERT_EQ(link(dir.File("tallyq.cfg").c_str(), dir.File("b").c_str()), 0);
    }
    const std::string log = dir.File("calls");
    const auto result = ConfigureUnderStrace(
        dir.path(), {"-f", "-o", log, "-e", "trace=openat,fsync,linkat,rename,renameat,close"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The calls on the settings file and its folder, in order, each as "call fd".
    std::vector<std::string> calls;
    std::string file_fd = "?";
    std::string folder_fd = "?";
    const auto bytes = ReadBytes(log);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(lines, line);) {
      const std::string result_fd = line.substr(line.rfind("= ") + 2);
      if (line.find("openat(") != std::string::npos) {
        if (line.find("O_TMPFILE") != std::string::npos ||
            line.find("\"tallyq.cfg\", O_WRONLY") != std::string::npos ||
            line.find("\"tallyq.cfg\", O_RDWR") != std::string::npos ||
            line.find("tallyq.cfg.") != std::string::npos) {
          file_fd = result_fd;
          calls.push_back("open file");
        } else if (line.find("O_DIRECTORY") != std::string::npos) {
          folder_fd = result_fd;
          calls.push_back("open folder");
        }
      } else if (line.find("fsync(" + file_fd + ")") != std::string::npos) {
        calls.push_back("sync file");
      } else if (line.find("fsync(" + folder_fd + ")") != std::string::npos) {
        calls.push_back("sync folder");
      } else if (line.find("close(" + file_fd + ")") != std::string::npos) {
        calls.push_back("close file");
        file_fd = "?";
      } else if ((line.find("rename") != std::string::npos ||
                  line.find("linkat") != std::string::npos) &&
                 line.find("\"tallyq.cfg\")") != std::string::npos &&
                 line.find("= 0") != std::string::npos) {
        calls.push_back("move");
      }
    }
    const std::vector<std::string> want =
        second_name ? std::vector<std::string>{"open file", "sync file", "close file"}
                    : std::vector<std::string>{"open file",  "sync file",   "move",
                                               "close file", "open folder", "sync folder"};
    EXPECT_EQ(calls, want) << (second_name ? "in place" : "replaced");
  }
}

TEST(ConfigModeTest, WithoutATerminalTheAnswersComeFromStandardInput) {
  struct Case {
    const char* what;
    std::string input;
  } cases[] = {{"LF", "bad\nC:\\QRX\\DATA\\\nZ\n32000\n"},
               {"CR LF", "C:\\QRX\\DATA\\\r\nZ\r\n32000\r\n"},
               {"CR", "C:\\QRX\\DATA\\\rZ\r32000\r"}};
  for (const Case& c : cases) {
    TempDir dir;
    const auto result = RunHeadless({"-c"}, dir.path(), c.input);
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(SettingsText(dir.path()), "C:\\QRX\\DATA\\\r\nZ\r\n32000\r\n" + kLegend) << c.what;
  }
}

// The end of piped answers before any text of an answer ends the run as a break, and nothing
// is written. A last line without its line end is an answer, as line-oriented tools take it.
TEST(ConfigModeTest, EndOfInputWhileAnswering) {
  struct Case {
    std::string input;
    int status;
    std::string settings;  // the first three lines written, or "" for no settings file
  } cases[] = {
      {"", 255, ""},
      {"C:\\X\\\nZ\n", 255, ""},
      {"C:\\X\\\nZ\n12", 0, "C:\\X\\\r\nZ\r\n12\r\n"},
      {"/a/\nZ\n500", 0, "/a/\r\nZ\r\n500\r\n"},
      {"C:\\X\\\nZ\n99999", 255, ""},  // a last answer that fails is asked for again
      // A last answer cut inside a character is no whole answer: stored, it would be shortened.
      {"C:\\X\\\nZ\n5\xe2\x82", 255, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto result = RunHeadless({"-c"}, dir.path(), c.input);
    EXPECT_EQ(result.status, c.status) << c.input;
    EXPECT_EQ(result.out, "");
    if (c.settings.empty()) {
      EXPECT_TRUE(testing_support::ListDir(dir.path()).empty()) << "no settings file: " << c.input;
    } else {
      EXPECT_EQ(SettingsText(dir.path()), c.settings + kLegend) << c.input;
    }
  }
}

// Headless nobody sees the echo, so an answer that holds a character the PC character set
// cannot hold fails its question and is asked for again: shortened, /srv/bo€ard/ would name
// another board. Characters it holds are kept as their PC bytes.
TEST(ConfigModeTest, AHeadlessAnswerIsNeverStoredShortened) {
  struct Case {
    const char* what;
    std::string input;
    std::string settings;
  } cases[] = {
      {"euro sign in the path",
       "/srv/bo\xe2\x82\xac"
       "ard/\n/srv/good/\nZ\n500\n",
       "/srv/good/\r\nZ\r\n500\r\n"},
      {"a Latin-1 byte, no UTF-8", "/srv/caf\xe9/\n/srv/cafe/\nZ\n500\n",
       "/srv/cafe/\r\nZ\r\n500\r\n"},
      {"emoji in the flag", "/a/\n\xf0\x9f\x98\x80\nQ\n500\n", "/a/\r\nQ\r\n500\r\n"},
      {"euro sign in the points",
       "/a/\nZ\n5\xe2\x82\xac"
       "00\n7\n",
       "/a/\r\nZ\r\n7\r\n"},
      {"e acute is a PC character", "/srv/caf\xc3\xa9/\nZ\n5\n", "/srv/caf\x82/\r\nZ\r\n5\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto result = RunHeadless({"-c"}, dir.path(), c.input);
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(SettingsText(dir.path()), c.settings + kLegend) << c.what;
  }
}

// Headless, an answer longer than a line holds (126 characters) fails its question and the
// next line is asked for: cut, a path would name another board's folder. One of exactly 126
// characters is taken whole.
TEST(ConfigModeTest, AHeadlessAnswerLongerThanALineFailsItsQuestion) {
  const auto path = [](std::size_t length) { return "/" + std::string(length - 2, 'p') + "/"; };
  struct Case {
    std::size_t length;
    bool taken;
  } cases[] = {{126, true}, {127, false}, {300, false}};
  for (const Case& c : cases) {
    TempDir dir;
    const auto result = RunHeadless({"-c"}, dir.path(), path(c.length) + "\n/srv/good/\nA\n999\n");
    EXPECT_EQ(result.status, 0) << c.length;
    // Taken, the answer stands; else "/srv/good/" answers the first question. The flag
    // question then fails "/srv/good/", or the first answer's next line is "A".
    const std::string first = c.taken ? path(c.length) : "/srv/good/";
    EXPECT_EQ(SettingsText(dir.path()), first + "\r\nA\r\n999\r\n" + kLegend) << c.length;
  }
}

// Over a slow or jittery link a key's escape sequence may come in pieces: F5, a cursor key and
// F1 split some time after their start are still ignored whole, and nothing of their tails
// lands in the answer. A lone Escape still erases the line at once.
TEST(ConfigModeTest, KeysWhoseSequencesArriveInPiecesAreIgnoredWhole) {
  struct Case {
    const char* what;
    std::string start;
    std::string rest;
  } cases[] = {
      {"F5", "\x1b[1", "5~"},
      {"a cursor key", "\x1b[", "A"},
      {"F1", "\x1bO", "P"},
  };
  for (const Case& c : cases) {
    for (const int gap_ms : {120, 400}) {
      TempDir dir;
      PtySession s({"-c"}, dir.path());
      ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt)));
      s.Send("/srv/");
      ASSERT_TRUE(s.WaitForRow(5, kPathPrompt + "/srv/"));
      s.Send(c.start);
      s.ReadFor(gap_ms);
      s.Send(c.rest);
      s.Send("board/\rZ\r5\r");
      EXPECT_EQ(s.WaitExit().status, 0) << c.what << " split after " << gap_ms << " ms";
      EXPECT_EQ(SettingsText(dir.path()), "/srv/board/\r\nZ\r\n5\r\n" + kLegend)
          << c.what << " split after " << gap_ms << " ms";
    }
  }
  // The lone Escape acts long before a begun sequence would give up on its rest (1 s).
  TempDir dir;
  PtySession s({"-c"}, dir.path());
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt)));
  s.Send("/wrong/");
  ASSERT_TRUE(s.WaitForRow(5, kPathPrompt + "/wrong/"));
  const auto sent = std::chrono::steady_clock::now();
  s.Send("\x1b");
  ASSERT_TRUE(s.WaitForRow(5, Trimmed(kPathPrompt), 2000)) << s.Dump();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(500));
  s.Send("/srv/\rZ\r5\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(SettingsText(dir.path()), "/srv/\r\nZ\r\n5\r\n" + kLegend);
}

// Piped answers that fail are told on standard error, each with the message the screen shows,
// and an end of input before the third answer passed says so last; on a terminal standard
// error stays empty.
TEST(ConfigModeTest, HeadlessFailedAnswersAreToldOnStandardError) {
  const std::string ended =
      "talquil: the answers ended before all three had passed; no settings file was written\n";
  TempDir dir;
  const auto result = RunHeadless({"-c"}, dir.path(), "board/\nZ\n500\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, "");
  // Each names its question and the answer as read: every later answer went to question 1.
  const std::string path = "talquil: answer 1 (the data path), ";
  EXPECT_EQ(result.err, path + "\"board/\": " + kPathMessage + "\n" + path + "\"Z\": " +
                            kPathMessage + "\n" + path + "\"500\": " + kPathMessage + "\n" + ended);
  EXPECT_TRUE(testing_support::ListDir(dir.path()).empty());
  const auto second = RunHeadless({"-c"}, dir.path(), "/srv/\nZZ\nZ\n40000\n7\n");
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "talquil: answer 2 (the flag), \"ZZ\": " + kFlagMessage +
                            "\ntalquil: answer 3 (the points), \"40000\": " + kPointsMessage +
                            "\n");
  // An answer is shown as it was typed, from the PC character set it is kept in.
  const auto typed = RunHeadless({"-c"}, dir.path(), "G\xc3\xbcnter/\n/srv/\nZ\n5\n");
  EXPECT_EQ(typed.err, path + "\"G\xc3\xbcnter/\": " + kPathMessage + "\n");
  TempDir other;
  PtySession s({"-c"}, other.path());
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt)));
  s.Send("board/\r/srv/\rZ\r5\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.raw().find("talquil:"), std::string::npos);
  EXPECT_EQ(s.raw().find(kPathMessage + "\n"), std::string::npos) << "told on the screen alone";
}

// A set-up script run at the sysop's terminal pipes its answers: they are read from the pipe,
// the failed one told on standard error, and the screen is not taken; typed at the terminal,
// nothing would be waited for.
TEST(ConfigModeTest, AnswersPipedAtATerminalAreReadFromThePipe) {
  TempDir dir;
  testing_support::StartOptions options;
  options.launcher = "/bin/sh";
  options.launcher_args = {"-c",
                           "printf 'board/\\n/srv/board/data/\\nZ\\n500\\n' | exec \"$0\" \"$@\""};
  PtySession s({"-c"}, dir.path(), options);
  const auto result = s.WaitExit();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(SettingsText(dir.path()),
            testing_support::SettingsFileText("/srv/board/data/", "Z", "500"));
  EXPECT_NE(s.raw().find("talquil: answer 1 (the data path), \"board/\": "), std::string::npos)
      << s.raw();
  EXPECT_EQ(s.raw().find('\x1b'), std::string::npos) << "the screen was taken";
}

TEST(ConfigModeTest, PointsBelowTheBalanceRangeFail) {
  TempDir dir;
  const auto result = RunHeadless({"-c"}, dir.path(), "C:\\X\\\nZ\n-32769\n-32768\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(SettingsText(dir.path()), "C:\\X\\\r\nZ\r\n-32768\r\n" + kLegend);
}

}  // namespace
