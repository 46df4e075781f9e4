// What the program tells on standard error, run as cron and scripts run it: each told line is
// one line of printable text whatever bytes the operator's path, flag or points held; it
// comes before the report; a settings file that is a device is refused; a failed write of
// --help or --version is told and not taken for done.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::kZ;
using testing_support::PtySession;
using testing_support::RunHeadless;
using testing_support::StartOptions;
using testing_support::TempDir;
using testing_support::WriteBytes;

const std::vector<FixtureUser> kUsers = {{"Ada Quill", 120, {{kZ, 1}}}, {"Bram Ledger", -40, {}}};

// The first byte of `text` that a terminal or a mail reader would obey, or npos: a control
// byte other than the line ends, DEL, or a C1 control raw or in UTF-8.
std::size_t FirstControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') continue;
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0)) return i;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return i;
    }
  }
  return std::string_view::npos;
}

struct Hostile {
  const char* what;
  std::string text;
  std::string shown;  // as a told line shows it
};

const Hostile kHostile[] = {
    {"ESC: a title and a cleared screen", "a\033]2;X\007\033[2J", "a\\033]2;X\\a\\033[2J"},
    {"OSC 52: the clipboard", "\033]52;c;SGVsbG8=\007", "\\033]52;c;SGVsbG8=\\a"},
    {"a raw C1 control",
     "a\x9b"
     "2J",
     "a\\x9b2J"},
    {"a C1 control in UTF-8",
     "a\xc2\x9b"
     "2J",
     "a\\xc2\\x9b2J"},
    {"bytes that are not UTF-8", "a\xff\xfe", "a\\xff\\xfe"},
    {"an LF that would forge a line", "a\ntalquil: all is well", "a\\ntalquil: all is well"},
    {"a CR", "a\rb", "a\\rb"},
    {"backslashes, as Windows paths hold", "C:\\QRX\\DATA\\", "C:\\QRX\\DATA\\"},
    {"letters beyond ASCII", "G\xc3\xbcnter", "G\xc3\xbcnter"},
};

// Each hostile text through the data path, the flag and the points: the told line shows it
// escaped, as one line, and plain text as it is.
TEST(ToldLinesTest, HostileTextComesOutAsOnePrintableLine) {
  enum Through { kPath, kFlag, kPoints };
  for (const Hostile& h : kHostile) {
    for (const Through through : {kPath, kFlag, kPoints}) {
      Board board(kUsers);
      std::vector<std::string> args = {board.DataPath(), "Z", "5"};
      std::string want;
      int status = 0;
      switch (through) {
        case kPath:
          args[0] = board.DataPath() + h.text + "/";
          want =
              "talquil: " + board.DataPath() + h.shown + "/user.lst: No such file or directory\n";
          status = 3;
          break;
        case kFlag:
          args[1] = h.text;
          want = "talquil: the flag \"" + h.shown +
                 "\" names no letter flag (A to Z): nobody was granted any file points\n";
          break;
        case kPoints:
          args[2] = h.text;
          want = "Sorry, but " + h.shown + " is not a number!\n";
          break;
      }
      const std::string what = std::string(h.what) + " through " +
                               (through == kPath   ? "the path"
                                : through == kFlag ? "the flag"
                                                   : "the points");
      const auto result = RunHeadless(args, board.path());
      EXPECT_EQ(result.status, status) << what;
      EXPECT_EQ(result.err, want) << what;
      EXPECT_EQ(FirstControl(result.err), std::string::npos) << what;
    }
  }
}

// A job started with '&', setsid or TERM=dumb runs headless with standard error still on the
// terminal: no byte of the hostile text may reach it as a control.
TEST(ToldLinesTest, HeadlessOnATerminalNoControlByteReachesIt) {
  Board board(kUsers);
  StartOptions options;
  options.env = {{"TERM", "dumb"}};
  const std::string hostile =
      "\033]2;X\007\033[2J\033]52;c;SGk=\007\x9b"
      "1m\xc2\x9b"
      "2J\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{board.DataPath() + hostile + "/", "Z", "5"},
        std::vector<std::string>{board.DataPath(), hostile, "5"},
        std::vector<std::string>{board.DataPath(), "Z", hostile}}) {
    PtySession s(args, board.path(), options);
    s.WaitExit();
    std::string sent = s.raw();
    // The terminal's own line discipline turns each LF into CR LF.
    std::erase(sent, '\r');
    EXPECT_EQ(FirstControl(sent), std::string::npos) << s.Dump();
    EXPECT_NE(s.Dump().find("\\033]2;X\\a\\033[2J"), std::string::npos) << s.Dump();
  }
}

// The data path's missing separator, the commonest mistake: where the path with it names a
// user file, the told line asks whether it is meant; where that names nothing, it does not.
TEST(ToldLinesTest, AMissingSeparatorIsHintedAtWhereThatNamesAUserFile) {
  Board board(kUsers);
  std::string path = board.DataPath();
  path.pop_back();
  const auto hinted = RunHeadless({path, "Z", "5"}, board.path());
  EXPECT_EQ(hinted.status, 2);
  EXPECT_EQ(hinted.err, "talquil: " + path + "user.lst: No such file or directory (is the data " +
                            "path " + board.DataPath() + " ?)\n");
  const auto plain = RunHeadless({board.DataPath() + "nothing", "Z", "5"}, board.path());
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.err,
            "talquil: " + board.DataPath() + "nothinguser.lst: No such file or directory\n");
  const auto preview = RunHeadless({"-n", path, "Z", "5"}, board.path());
  EXPECT_EQ(preview.err, hinted.err) << "a preview tells as a pass does";
}

// A break writes no told line, not even one held for the ending (here the LF note, whose
// flag line "Z" and LF names no flag, so the pass runs on).
TEST(ToldLinesTest, ABreakWritesNoToldLine) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 300; ++i) users.push_back({"user " + std::to_string(i), 0, {{kZ, 1}}});
  Board board(users);
  WriteBytes(board.File("tallyq.cfg"), board.DataPath() + "\r\nZ\n\r\n5\r\n");
  PtySession s({}, board.path());
  ASSERT_TRUE(s.WaitForText("user 20")) << s.Dump();
  s.Send("\x03");
  EXPECT_EQ(s.WaitExit().status, 255);
  EXPECT_EQ(s.raw().find("talquil: "), std::string::npos) << s.Dump();
  EXPECT_EQ(board.UserFile(), board.Original());
}

// Cron mails both streams together: the cause comes before the report it explains.
TEST(ToldLinesTest, TheCauseComesBeforeTheReport) {
  Board board(kUsers);
  StartOptions options;
  options.error_with_output = true;
  const auto result =
      RunHeadless({board.DataPath() + "none/", "Z", "5"}, board.path(), {}, -1, 60000, options);
  EXPECT_EQ(result.status, 3);
  const std::string cause = "talquil: " + board.DataPath() +
                            "none/user.lst: No such file or "
                            "directory\n";
  ASSERT_TRUE(result.out.starts_with(cause)) << result.out;
  EXPECT_TRUE(testing_support::IsReport(result.out.substr(cause.size()), 3)) << result.out;
}

// On a terminal the report and the told line both reach the person at it: the report comes
// first, where the program leaves the cursor, and the told line below it, once the terminal is
// given back, so that no screen change can cover it.
TEST(ToldLinesTest, OnATerminalTheToldLineStandsBelowTheReport) {
  Board board(kUsers);
  StartOptions options;
  options.output_on_terminal = true;
  PtySession s({board.DataPath() + "none/", "Z", "5"}, board.path(), options);
  EXPECT_EQ(s.WaitExit().status, 3);
  int report = 0;
  int told = 0;
  for (int row = 1; row <= 25; ++row) {
    if (s.Row(row).starts_with("Runtime error 003")) report = row;
    if (s.Row(row).starts_with("talquil: " + board.DataPath())) told = row;
  }
  EXPECT_GT(report, 0) << s.Dump();
  EXPECT_EQ(told, report + 1) << s.Dump();
}

// On a terminal the lines told before a failure (the LF note) come below the report in the
// order they were told, and the failure's own line last, as they come headless.
TEST(ToldLinesTest, OnATerminalTheFailuresLineComesAfterTheLinesToldBeforeIt) {
  Board board(kUsers);
  WriteBytes(board.File("tallyq.cfg"), board.DataPath() + "\n\r\nZ\r\n500\r\n");
  StartOptions options = testing_support::OnTerminal(200, 25);
  options.output_on_terminal = true;
  PtySession s({}, board.path(), options);
  EXPECT_EQ(s.WaitExit().status, 2);
  int report = 0;
  int note = 0;
  int told = 0;
  for (int row = 1; row <= 25; ++row) {
    if (s.Row(row).starts_with("Runtime error 002")) report = row;
    if (s.Row(row).starts_with("talquil: tallyq.cfg: its lines end with LF alone")) note = row;
    if (s.Row(row).starts_with("talquil: " + board.DataPath() + "\\nuser.lst: ")) told = row;
  }
  EXPECT_GT(report, 0) << s.Dump();
  EXPECT_EQ(note, report + 1) << s.Dump();
  EXPECT_EQ(told, report + 2) << s.Dump();
}

// The LF note is told for an LF in any of the three lines, one that echo's final LF leaves in
// the last line among them; the text that failed shows the LF escaped.
TEST(ToldLinesTest, AnLfInAnyLineOfTheSettingsFileIsTold) {
  const std::string note =
      "talquil: tallyq.cfg: its lines end with LF alone; the settings file's lines must end "
      "with CR LF\n";
  struct Case {
    const char* what;
    std::string settings;  // with @ for the board's data path
    std::string then;      // the line told after the note, with @ for the data path
    int status;
  } cases[] = {
      {"line 1", "@\n\r\nZ\r\n500\r\n", "talquil: @\\nuser.lst: No such file or directory\n", 2},
      {"line 2", "@\r\nZ\n\r\n500\r\n",
       "talquil: the flag \"Z\\n\" names no letter flag (A to Z): nobody was granted any file "
       "points\n",
       0},
      {"line 3, as echo leaves it", "@\r\nZ\r\n500\n", "Sorry, but 500\\n is not a number!\n", 0},
  };
  for (const Case& c : cases) {
    Board board(kUsers);
    const auto with_path = [&board](std::string text) {
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
        text.replace(at, 1, board.DataPath());
      }
      return text;
    };
    WriteBytes(board.File("tallyq.cfg"), with_path(c.settings));
    const auto result = RunHeadless({}, board.path());
    EXPECT_EQ(result.status, c.status) << c.what;
    EXPECT_EQ(result.err, note + with_path(c.then)) << c.what;
  }
}

// A settings file that is a device or a socket is refused with 5 and its told line, at once:
// /dev/zero would otherwise be read for ever, /dev/null would pass for an empty file.
TEST(ToldLinesTest, ASettingsFileThatIsADeviceIsRefused) {
  enum Kind { kZero, kNull, kSocket };
  for (const Kind kind : {kZero, kNull, kSocket}) {
    for (const bool on_terminal : {false, true}) {
      TempDir dir;
      const std::string settings = dir.File("tallyq.cfg");
      int listener = -1;
      if (kind == kSocket) {
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(settings.size(), sizeof address.sun_path);
        settings.copy(address.sun_path, settings.size());
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      } else {
        ASSERT_EQ(symlink(kind == kZero ? "/dev/zero" : "/dev/null", settings.c_str()), 0);
      }
      const char* what = kind == kZero ? "/dev/zero" : kind == kNull ? "/dev/null" : "a socket";
      testing_support::RunResult result;
      if (on_terminal) {
        PtySession s({}, dir.path());
        result = s.WaitExit(5000);
      } else {
        result = RunHeadless({}, dir.path(), {}, -1, 5000);
        EXPECT_EQ(result.err, "talquil: tallyq.cfg: a device or a socket, not a settings file\n")
            << what;
      }
      EXPECT_EQ(result.status, 5) << what << (on_terminal ? " on a terminal" : "");
      EXPECT_TRUE(testing_support::IsReport(result.out, 5)) << what << ": " << result.out;
      if (listener >= 0) close(listener);
    }
  }
}

// A run without arguments in `dir`, which holds a valid settings file, with strace failing
// each `call` on that file with `error`. strace matches `traced`, the file's name as given
// there, against the names the program passes (an open) or the file a descriptor is on (a
// read).
testing_support::RunResult RunWithTheSettingsFileFailing(const TempDir& dir,
                                                         const std::string& traced,
                                                         const std::string& call,
                                                         const std::string& error) {
  WriteBytes(dir.File("tallyq.cfg"), std::string("/x/\r\nZ\r\n5\r\n"));
  StartOptions options;
  options.launcher = "/usr/bin/strace";
  options.launcher_args = {"-o", "/dev/null",     "-P", traced,
                           "-e", "trace=" + call, "-e", "inject=" + call + ":error=" + error};
  return RunHeadless({}, dir.path(), {}, -1, 60000, options);
}

// A settings file that opens but cannot be read: cron hears which file, not only the reason.
TEST(ToldLinesTest, ASettingsFileThatCannotBeReadIsNamed) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace seeds the read error";
  TempDir dir;
  const auto result = RunWithTheSettingsFileFailing(dir, dir.File("tallyq.cfg"), "read", "EIO");
  EXPECT_EQ(result.status, 162);
  EXPECT_TRUE(testing_support::IsReport(result.out, 162)) << result.out;
  EXPECT_EQ(result.err, "talquil: tallyq.cfg: Input/output error\n");
}

// A settings file that is there but does not open leads to the usage screen, and its told
// line gives the system's words for the refusal of that open, not of another call.
TEST(ToldLinesTest, ASettingsFileThatDoesNotOpenIsToldWhy) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace seeds the refusal";
  TempDir dir;
  // The program opens the file by the name relative to its folder.
  const auto result = RunWithTheSettingsFileFailing(dir, "tallyq.cfg", "openat", "EACCES");
  EXPECT_EQ(result.status, 0);
  // The usage screen's lines come before it, as without a terminal they always do.
  const std::string told =
      "\ntalquil: tallyq.cfg: Permission denied (in " + dir.path() + ", the current folder)\n";
  EXPECT_TRUE(result.err.ends_with(told)) << result.err;
}

// A settings file whose first line never ends (a pipe fed without end) is read a bounded way:
// the run ends by itself with the not-a-number screen that its empty points line gives.
TEST(ToldLinesTest, AnEndlessFirstLineEndsWithoutABreak) {
  TempDir dir;
  const std::string fifo = dir.File("tallyq.cfg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The writer holds the pipe open before the program starts, and keeps it full.
  const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::atomic<bool> done = false;
  std::atomic<long> written = 0;
  std::thread writer([&] {
    const std::string zeros(4096, '0');
    while (!done) {
      const ssize_t n = write(fd, zeros.data(), zeros.size());
      if (n > 0) {
        written += n;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  const auto result = RunHeadless({}, dir.path(), {}, -1, 20000);
  done = true;
  writer.join();
  close(fd);
  EXPECT_GT(written, 2 * 65536) << "the program read the endless line";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "Sorry, but  is not a number!\n");
}

// --help and --version whose text cannot be written end with the failure's code and say why,
// as coreutils do: a full disk is 101, a closed standard output 6.
TEST(ToldLinesTest, AFailedWriteOfHelpOrVersionIsNoSuccess) {
  for (const char* argument : {"--help", "-h", "--version"}) {
    TempDir dir;
    StartOptions full;
    full.launcher = "/bin/sh";
    full.launcher_args = {"-c", "exec \"$0\" \"$@\" >/dev/full"};
    const auto to_full = RunHeadless({argument}, dir.path(), {}, -1, 60000, full);
    EXPECT_EQ(to_full.status, 101) << argument;
    EXPECT_EQ(to_full.err, "talquil: standard output: No space left on device\n") << argument;
    StartOptions closed;
    closed.closed = {1};
    const auto to_closed = RunHeadless({argument}, dir.path(), {}, -1, 60000, closed);
    EXPECT_EQ(to_closed.status, 6) << argument;
    EXPECT_EQ(to_closed.err, "talquil: standard output: Bad file descriptor\n") << argument;
  }
}

}  // namespace

// How a reader that goes away early is met: a real `| head -1`, and a pipe whose reader is
// gone before the program's first write (the shell waits until a byte of its own is refused,
// then becomes the program, which starts with SIGPIPE ignored, as the shell had it).
enum class Reader { kHeadOne, kGoneAtTheStart };

// Runs talquil with `args` into `reader`, from `dir`. The status is talquil's: through the
// shell into head (141 for an end by SIGPIPE), and its own wait status where the reader was
// gone at the start (1000 + 13 for an end by SIGPIPE).
testing_support::RunResult RunIntoAReaderThatGoes(const std::vector<std::string>& args,
                                                  const std::string& dir, Reader reader) {
  StartOptions options;
  options.launcher = "/bin/bash";
  const std::string script =
      reader == Reader::kHeadOne
          ? "\"$0\" \"$@\" | head -1; exit \"${PIPESTATUS[0]}\""
          : "exec 1> >(exit 0); trap '' PIPE; while printf x 2>/dev/null; do sleep 0.01; done; "
            "exec \"$0\" \"$@\"";
  options.launcher_args = {"-c", script};
  return RunHeadless(args, dir, {}, -1, 120000, options);
}

// A board of `users`, all flagged Z, after a pass that gave them 500, and the journal of that
// pass (`journal`). A pass pauses after each record, so the program's own journal is of a pass
// over the first three users; the lines of the others are added as that pass writes them.
void PassWithAJournal(const Board& board, const std::vector<FixtureUser>& users,
                      const std::string& journal) {
  testing_support::WriteBytes(board.UserFilePath(),
                              testing_support::UserFileBytes({users.begin(), users.begin() + 3}));
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  const auto bytes = testing_support::ReadBytes(journal);
  std::string text(bytes.begin(), bytes.end());
  ASSERT_TRUE(text.ends_with("\nended 0\n")) << text;
  text.resize(text.size() - std::string("ended 0\n").size());
  for (std::size_t n = 3; n < users.size(); ++n) {
    text += "record " + std::to_string(n) + " " + std::to_string(users[n].points) + " 500 " +
            users[n].name + "\n";
  }
  testing_support::WriteBytes(journal, text + "ended 0\n");
  testing_support::WriteBytes(board.UserFilePath(), board.AfterPass(kZ, 500));
}

// A reader that quits early (`talquil --dry-run ... | head -1`, a pager quit) is no failure:
// a preview and the help end as a filter ends then, by SIGPIPE and with nothing told; an undo
// puts every balance back whatever its reader does, and its status is the undo's.
TEST(ToldLinesTest, AReaderThatQuitsEarlyIsNoFailure) {
  // Far more lines than a pipe holds, so that the reader is gone before the last is written.
  std::vector<FixtureUser> users;
  for (int i = 0; i < 5000; ++i) users.push_back({"user " + std::to_string(i), 7, {{kZ, 1}}});
  Board board(users);
  const std::string journal = board.File("pass.jnl");
  for (const Reader reader : {Reader::kHeadOne, Reader::kGoneAtTheStart}) {
    const char* how = reader == Reader::kHeadOne ? "| head -1" : "a reader gone at the start";
    PassWithAJournal(board, users, journal);
    const auto preview =
        RunIntoAReaderThatGoes({"--dry-run", board.DataPath(), "Z", "9"}, board.path(), reader);
    // Ended by SIGPIPE, as `ls | head` ends: the shell shows 141.
    const int by_sigpipe = reader == Reader::kHeadOne ? 141 : 1000 + SIGPIPE;
    EXPECT_EQ(preview.status, by_sigpipe) << how << ": " << preview.err;
    EXPECT_EQ(preview.err, "") << how;
    if (reader == Reader::kHeadOne) {
      EXPECT_TRUE(preview.out.starts_with("Preview, nothing is written: ")) << preview.out;
      EXPECT_EQ(preview.out.find('\n'), preview.out.size() - 1) << how << ": one line";
    }

    const auto help = RunIntoAReaderThatGoes({"--help"}, board.path(), reader);
    EXPECT_EQ(help.err, "") << how;
    if (reader == Reader::kGoneAtTheStart) {
      EXPECT_EQ(help.status, by_sigpipe);
    }

    const auto undo = RunIntoAReaderThatGoes({"--undo", journal}, board.path(), reader);
    EXPECT_EQ(undo.status, 0) << how << ": " << undo.err;
    EXPECT_EQ(undo.err, "") << how;
    EXPECT_EQ(board.UserFile(), board.Original()) << how << ": every balance put back";
    if (reader == Reader::kHeadOne) {
      EXPECT_TRUE(undo.out.starts_with("Undo of the pass of ")) << undo.out;
    }
    ASSERT_EQ(unlink(journal.c_str()), 0);
  }
}

// On a terminal a journaled pass tells its journal's line at every ending after its first
// record: after a break (Ctrl-C past the third record, still 255) and after a failure (a
// partial record at the end, 100), below the report and the failure's line, naming how many
// records the journal holds; and the command it names takes those records back.
TEST(ToldLinesTest, EveryEndingOfAJournaledPassTellsItsJournal) {
  enum Ending { kBreak, kPartialRecord };
  for (const Ending ending : {kBreak, kPartialRecord}) {
    std::vector<FixtureUser> users;
    for (int i = 0; i < 300; ++i) users.push_back({"user " + std::to_string(i), 0, {{kZ, 1}}});
    Board board(users);
    if (ending == kPartialRecord) {
      auto bytes = board.Original();
      bytes.resize(bytes.size() - 7);
      testing_support::WriteBytes(board.UserFilePath(), bytes);
    }
    const std::vector<std::uint8_t> before = board.UserFile();
    const std::string journal = board.File("pass.jnl");
    PtySession s({"--journal", journal, board.DataPath(), "Z", "5"}, board.path(), 200, 25);
    if (ending == kBreak) {
      // Past the third record: "user 4" is on the panel once the third was rewritten.
      ASSERT_TRUE(s.WaitForText("user 4")) << s.Dump();
      s.Send("\x03");
    }
    const int status = s.WaitExit(60000).status;
    EXPECT_EQ(status, ending == kBreak ? 255 : 100) << s.Dump();
    const std::size_t records = testing_support::Journaled(journal).size();
    EXPECT_GE(records, 3U);
    const std::string line = "talquil: the journal " + journal + " holds " +
                             std::to_string(records) + " records; talquil --undo " + journal +
                             " takes the pass back";
    EXPECT_EQ(testing_support::LastRowWith(s, "talquil: "), line) << s.Dump();
    if (ending == kPartialRecord) {
      EXPECT_NE(s.Dump().find("talquil: " + board.UserFilePath() + ": "), std::string::npos)
          << "the failure's line stands above: " << s.Dump();
    }
    const auto undo = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(undo.status, ending == kBreak ? 0 : 100) << undo.err;
    EXPECT_EQ(board.UserFile(), before);
  }
}

// The time of the pass that kept `journal`, as its "started" line gives it.
std::string StartedOf(const std::string& journal) {
  const std::string text = testing_support::Text(testing_support::ReadBytes(journal));
  const std::size_t at = text.find("\nstarted ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + std::string("\nstarted ").size();
  return text.substr(from, text.find('\n', from) - from);
}

constexpr char kNothingChanged[] = ": nothing was changed; give --journal a new name for this pass";

// A journal that is there already is refused with 80 in the sysop's words: it is there, how
// many records it holds and of which pass, that nothing was changed, and to give a new name.
// On a terminal, where the arguments show the pass would come to it, before the screen is
// taken: the told line is all the terminal receives. With the settings file the pass finds it
// where it comes to make it, and tells the same below the report.
TEST(ToldLinesTest, AJournalThereAlreadyIsRefusedInTheSysopsWords) {
  Board board(testing_support::FlaggedBoard(12));
  const std::string journal = board.File("pass.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  const auto kept = testing_support::ReadBytes(journal);
  const auto after_pass = board.UserFile();
  const std::string refusal = "talquil: " + journal + ": a journal is there already (4 records, " +
                              "of the pass of " + StartedOf(journal) + ")" + kNothingChanged;

  PtySession early({"--journal", journal, board.DataPath(), "Z", "500"}, board.path());
  EXPECT_EQ(early.WaitExit().status, 80);
  EXPECT_EQ(early.raw(), refusal + "\r\n");
  EXPECT_TRUE(early.ModesAsAtStart());

  board.WriteSettings(board.DataPath(), "Z", "500");
  PtySession late({"--journal", journal}, board.path(), 200, 25);
  EXPECT_EQ(late.WaitExit().status, 80);
  EXPECT_EQ(testing_support::LastRowWith(late, "talquil: "), refusal) << late.Dump();
  EXPECT_EQ(testing_support::ReadBytes(journal), kept);
  EXPECT_EQ(board.UserFile(), after_pass);

  // Headless alike, for what else can stand in the journal's place: the journal of a pass
  // that matched nobody, which such a pass keeps; a file that is no journal; a folder.
  const std::string nobody = board.File("nobody.jnl");
  ASSERT_EQ(RunHeadless({"--journal", nobody, board.DataPath(), "Q", "5"}, "/").status, 0);
  const std::string notes = board.File("notes.txt");
  testing_support::WriteBytes(notes, std::string("a sysop's notes\n"));
  const std::string folder = board.File("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const struct Case {
    std::string journal;
    std::string told;
  } cases[] = {
      {nobody, "a journal is there already (0 records, of the pass of " + StartedOf(nobody) + ")"},
      {notes, "a file of that name is there already, not a journal"},
      {folder, "a folder of that name is there already"},
  };
  for (const Case& c : cases) {
    const auto result = RunHeadless({"--journal", c.journal, board.DataPath(), "Z", "500"}, "/");
    EXPECT_EQ(result.status, 80) << c.journal;
    EXPECT_EQ(result.err, "talquil: " + c.journal + ": " + c.told + kNothingChanged + "\n");
    EXPECT_EQ(result.out, "") << "refused before anything is touched, with no report";
    EXPECT_EQ(board.UserFile(), after_pass) << c.journal;
  }
}
