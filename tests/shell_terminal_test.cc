// The program as a shell and a terminal treat it: stopped and continued, started in the
// background or under nohup, resized, in a locale that is not UTF-8, on a terminal that cannot
// place the cursor, and given a POSIX data path in the configuration mode.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/lock_holder.h"
#include "support/pty_session.h"
#include "support/texts.h"

namespace {

using testing_support::kBanner;
using testing_support::kFlagPrompt;
using testing_support::kPathPrompt;
using testing_support::kPointsPrompt;
using testing_support::kZ;
using testing_support::Trimmed;

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::StartOptions;
using testing_support::TempDir;

std::vector<FixtureUser> ManyUsers(int count) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < count; ++i) {
    users.push_back({"user " + std::to_string(i), static_cast<std::int16_t>(i), {{kZ, 1}}});
  }
  return users;
}

// The settings file's first three lines, with their line ends.
std::string SettingsValues(const std::string& dir) {
  const auto bytes = ReadBytes(dir + "/tallyq.cfg");
  const std::string text(bytes.begin(), bytes.end());
  std::size_t end = 0;
  for (int line = 0; line < 3 && end != std::string::npos; ++line) {
    end = text.find("\r\n", end);
    if (end != std::string::npos) end += 2;
  }
  return text.substr(0, end);
}

// Stopped from outside, the program gives the terminal back in the shell's modes; continued,
// it takes raw mode again and paints its whole screen over what the shell wrote meanwhile.
StartOptions AsJob() {
  StartOptions options;
  options.as_job = true;
  return options;
}

// Waits until `shown` stands on the screen, then stops the job from outside, as `kill -TSTP`
// does, and waits until it has stopped.
void StopOnceShown(PtySession& s, const std::string& shown) {
  ASSERT_TRUE(s.WaitForText(shown)) << s.Dump();
  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitStopped());
}

// Continues the stopped job with the terminal in its hands: it takes raw mode again and paints
// its whole screen over `shell_text`, which the shell wrote meanwhile; then the pass ends with
// 0, the user file as a whole pass leaves it and the terminal in its modes of the start.
void ExpectRepaintedToTheEnd(PtySession& s, const Board& board, const std::string& shell_text) {
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitForRow(1, kBanner)) << s.Dump();
  EXPECT_TRUE(s.RawModeOn()) << "raw again after the continue";
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.Dump().find(shell_text), std::string::npos) << s.Dump();
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
  EXPECT_TRUE(s.ModesAsAtStart());
}

// A pass over 400 long names of block glyphs, which fill a terminal's buffers quickly, started
// as a job on a terminal of 200 by 60 that nobody reads; after a second it is stopped there.
std::unique_ptr<PtySession> StoppedOnATerminalNobodyReads(const Board& board) {
  StartOptions options = AsJob();
  options.columns = 200;
  options.rows = 60;
  auto s = std::make_unique<PtySession>(std::vector<std::string>{board.DataPath(), "Z", "9"},
                                        board.path(), options);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  s->Signal(SIGTSTP);
  EXPECT_TRUE(s->WaitStopped(1000, false)) << "the stop waited for the terminal";
  return s;
}
std::vector<FixtureUser> BlockGlyphUsers() {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 400; ++i) {
    users.push_back({std::string(200, static_cast<char>(i % 2 ? 0xDB : 0xB0)), 1, {{kZ, 1}}});
  }
  return users;
}

TEST(ShellTest, StoppedAndContinuedDuringThePass) {
  Board board(ManyUsers(150));
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), AsJob());
  StopOnceShown(s, "user 20");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(s.EchoAndLineModeOn()) << "the shell gets its modes back";
  EXPECT_TRUE(s.PenIsDefault()) << "and its own colours";
  s.WriteAsAnotherProgram("\x1b[H\x1b[2J[1]+  Stopped    talquil\r\n$ fg\r\n");
  ASSERT_TRUE(s.WaitForText("Stopped    talquil"));
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitForRow(1, kBanner)) << s.Dump();
  EXPECT_TRUE(s.RawModeOn()) << "raw again after the continue";
  const auto result = s.WaitExit();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(s.Dump().find("Stopped"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.Row(4), "            Giving all users with flag Z 9 filepoints");
  EXPECT_EQ(Trimmed(s.Text(28, 10, 30)), "user 149");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
  EXPECT_TRUE(s.EchoAndLineModeOn());
}

// Stopped a second time after a continue, the program gives the terminal back again: the stop
// is caught anew each time, not only the first.
TEST(ShellTest, StoppedTwiceDuringThePass) {
  Board board(ManyUsers(300));
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), AsJob());
  ASSERT_TRUE(s.WaitForText("user 20")) << s.Dump();
  for (int stop = 1; stop <= 2; ++stop) {
    s.Signal(SIGTSTP);
    ASSERT_TRUE(s.WaitStopped()) << stop;
    EXPECT_TRUE(s.ModesAsAtStart()) << "stop " << stop << ": the shell gets its modes back";
    EXPECT_TRUE(s.PenIsDefault()) << "stop " << stop << ": and its own colours";
    s.WriteAsAnotherProgram("\x1b[H\x1b[2J$ fg\r\n");
    s.Signal(SIGCONT);
    ASSERT_TRUE(s.WaitForRow(1, kBanner)) << stop << s.Dump();
    EXPECT_TRUE(s.RawModeOn()) << stop;
  }
  EXPECT_EQ(s.WaitExit(20000).status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
  EXPECT_TRUE(s.ModesAsAtStart());
}

// A break after `bg`: the program runs in the background and does not own the terminal, so it
// ends with 255 within a second, writes nothing more on the terminal and leaves the shell's
// modes alone, whether it was at work on the pass, waiting at a prompt or waiting for a record
// a board's node holds locked. Every record stays whole. Each place is a test of its own, so
// that the slow runs of a sanitized build share the machine's cores.
enum class Where { kPass, kPrompt, kLockWait };

// A break `after_ms` after the `bg`; 0 at once, before the program has looked; -1 sent while
// the program is still stopped, so that it comes with the continue.
struct BgBreak {
  int sig;
  int after_ms;
  int stop = SIGTSTP;  // SIGSTOP: stopped unawares, so the continue is seen only at a wait
};

void ExpectABreakAfterBgEndsIt(Where where, const char* what,
                               std::initializer_list<BgBreak> breaks) {
  for (const auto& [sig, after_ms, stop] : breaks) {
    Board board(ManyUsers(where == Where::kLockWait ? 20 : 400));
    std::optional<testing_support::LockHolder> node;
    if (where == Where::kLockWait) {
      node.emplace(std::vector<std::string>{testing_support::LockHolderPath(), board.UserFilePath(),
                                            "5", "60000"});
      ASSERT_TRUE(node->locked());
    }
    std::vector<std::string> args = {board.DataPath(), "Z", "9"};
    if (where == Where::kPrompt) args = {"-c"};
    PtySession s(args, board.path(), AsJob());
    const char* shown = where == Where::kPrompt ? "Enter the path"
                        : where == Where::kPass ? "user 20"
                                                : "user 5";
    ASSERT_TRUE(s.WaitForText(shown)) << what << "\n" << s.Dump();
    s.ReadFor(100);
    s.Signal(stop);
    ASSERT_TRUE(s.WaitStopped()) << what;
    // Its job stopped unawares, the shell puts its own modes back, as shells do.
    if (stop == SIGSTOP) s.PutModesAsAtStart();
    ASSERT_TRUE(s.ShellTakesTerminal());
    s.WriteAsAnotherProgram("$ bg\r\n");
    s.ReadFor(50);
    const std::string before = s.raw();
    if (after_ms < 0) s.Signal(sig);
    s.Signal(SIGCONT);
    if (after_ms > 0) s.ReadFor(after_ms);
    if (after_ms >= 0) s.Signal(sig);
    const std::string how = std::string(what) + ", stopped by " + std::to_string(stop) +
                            ", signal " + std::to_string(sig) + " " + std::to_string(after_ms) +
                            " ms after the continue";
    EXPECT_TRUE(s.EndsWithoutReading(1000))
        << how << ": " << (s.Stopped() ? "stopped" : "still running");
    const auto result = s.WaitExit(5000);
    EXPECT_EQ(result.status, 255) << how;
    EXPECT_EQ(s.raw(), before) << how << ": written after the bg";
    EXPECT_TRUE(s.ModesAsAtStart()) << how;
    const auto bytes = board.UserFile();
    ASSERT_EQ(bytes.size(), board.Original().size());
    for (std::size_t r = 0; r < bytes.size(); r += testing_support::kRecordBytes) {
      const std::int16_t balance = static_cast<std::int16_t>(bytes[r + 291] | bytes[r + 292] << 8);
      const std::int16_t was =
          static_cast<std::int16_t>(board.Original()[r + 291] | board.Original()[r + 292] << 8);
      EXPECT_TRUE(balance == 9 || balance == was) << how << ": record " << r / 2389;
    }
  }
}

// Every break signal at work on the pass; the signals take one way, so the waits below try
// SIGTERM alone. The cases stand in three tests, so that a sanitized build, slow on a loaded
// machine, runs them side by side, each well within its time.
TEST(ShellTest, ABreakAfterBgEndsThePassWithoutTheTerminal) {
  ExpectABreakAfterBgEndsIt(Where::kPass, "the pass", {{SIGTERM, 200}, {SIGINT, 200}});
}

TEST(ShellTest, AHangUpOrABreakAtOnceAfterBgEndsThePassWithoutTheTerminal) {
  ExpectABreakAfterBgEndsIt(Where::kPass, "the pass", {{SIGHUP, 200}, {SIGTERM, 0}});
}

TEST(ShellTest, ABreakThatComesWithTheContinueEndsThePassWithoutTheTerminal) {
  ExpectABreakAfterBgEndsIt(Where::kPass, "the pass", {{SIGTERM, -1}, {SIGTERM, -1, SIGSTOP}});
}

TEST(ShellTest, ABreakAfterBgEndsAPromptWithoutTheTerminal) {
  ExpectABreakAfterBgEndsIt(Where::kPrompt, "a prompt",
                            {{SIGTERM, 200}, {SIGTERM, -1}, {SIGTERM, -1, SIGSTOP}});
}

TEST(ShellTest, ABreakAfterBgEndsTheLockWaitWithoutTheTerminal) {
  ExpectABreakAfterBgEndsIt(Where::kLockWait, "the lock wait", {{SIGTERM, 200}, {SIGTERM, -1}});
}

// Stopped by SIGSTOP, which the program cannot see coming, while the shell puts its own modes
// on the terminal: continued, the program takes raw mode again and repaints.
TEST(ShellTest, StoppedUnawaresAndContinued) {
  Board board(ManyUsers(150));
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), AsJob());
  ASSERT_TRUE(s.WaitForText("user 20")) << s.Dump();
  s.Signal(SIGSTOP);
  ASSERT_TRUE(s.WaitStopped());
  EXPECT_TRUE(s.RawModeOn()) << "nothing gave the terminal back";
  s.PutModesAsAtStart();
  s.WriteAsAnotherProgram("\x1b[H\x1b[2J$ fg\r\n");
  ExpectRepaintedToTheEnd(s, board, "$ fg");
}

// `bg` after a stop: the shell keeps the terminal and continues the job. The pass goes on to
// its end without the terminal: no output, no mode change, no second stop.
TEST(ShellTest, ContinuedInTheBackgroundThePassEndsWithoutTheTerminal) {
  Board board(ManyUsers(150));
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), AsJob());
  StopOnceShown(s, "user 20");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(s.ShellTakesTerminal());
  s.WriteAsAnotherProgram("[1]+ talquil &\r\n$ ");
  s.ReadFor(50);
  const std::string shown_before = s.raw();
  s.Signal(SIGCONT);
  const auto result = s.WaitExit();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
  EXPECT_EQ(s.raw(), shown_before) << "the program wrote on the terminal from the background";
  EXPECT_TRUE(s.ModesAsAtStart()) << "the shell's modes stay";
}

// Continued from outside while the shell holds the terminal, then brought to the foreground:
// only then does the program take the terminal, in raw mode, and repaint its whole screen.
TEST(ShellTest, ContinuedInTheBackgroundThenBroughtToTheForeground) {
  Board board(ManyUsers(400));
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), AsJob());
  StopOnceShown(s, "user 20");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(s.ShellTakesTerminal());
  s.WriteAsAnotherProgram("\x1b[H\x1b[2J$ bg\r\n");
  s.Signal(SIGCONT);
  EXPECT_FALSE(s.WaitStopped(300)) << "stopped again in the background";
  EXPECT_EQ(s.Row(1), "$ bg") << "nothing painted from the background\n" << s.Dump();
  EXPECT_TRUE(s.ModesAsAtStart());
  ASSERT_TRUE(s.ShellGivesTerminal());
  ExpectRepaintedToTheEnd(s, board, "$ bg");
}

// A continue that comes right after a stop request cancels it: the program runs on.
TEST(ShellTest, AStopCancelledByAContinueAtOnce) {
  Board board(ManyUsers(150));
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), AsJob());
  ASSERT_TRUE(s.WaitForText("user 20")) << s.Dump();
  s.Signal(SIGTSTP);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  s.Signal(SIGCONT);
  EXPECT_FALSE(s.WaitStopped(500)) << "stopped after the continue";
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
}

// On a terminal that takes no more output, a stop does not wait for it to drain; continued,
// the pass goes on.
TEST(ShellTest, AStopOnATerminalNobodyReads) {
  Board board(BlockGlyphUsers());
  // Nothing is read from the terminal from here on, until the end.
  const auto s = StoppedOnATerminalNobodyReads(board);
  const auto before = board.UserFile();
  s->Signal(SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(board.UserFile(), before) << "no record went on after the continue";
  EXPECT_EQ(s->WaitExit().status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
}

// As above, and then `bg`: the shell takes the terminal and continues the job, which now runs
// in the background. What the stopped program still held for the terminal is never written
// over the shell's prompt, and the shell's modes stay.
TEST(ShellTest, ContinuedInTheBackgroundAfterAStopOnATerminalNobodyRead) {
  Board board(BlockGlyphUsers());
  const auto s = StoppedOnATerminalNobodyReads(board);
  ASSERT_TRUE(s->ShellTakesTerminal());
  s->ReadFor(500);  // what the terminal took before the stop
  const std::size_t shown = s->raw().size();
  s->Signal(SIGCONT);
  s->ReadFor(1000);
  EXPECT_EQ(s->raw().size(), shown) << "the program wrote on the terminal from the background";
  EXPECT_TRUE(s->ModesAsAtStart()) << "the shell's modes stay";
  EXPECT_EQ(s->WaitExit(30000).status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
}

TEST(ShellTest, StoppedAndContinuedAtAPrompt) {
  TempDir dir;
  PtySession s({"-c"}, dir.path(), AsJob());
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt)));
  s.Send("C:");
  ASSERT_TRUE(s.WaitForRow(5, kPathPrompt + "C:"));
  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitStopped());
  s.WriteAsAnotherProgram("$ fg\r\n");
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitForRow(1, kBanner)) << s.Dump();
  // Keys act at once again, as in raw mode: the backspace takes the colon away unseen by
  // any line discipline.
  s.Send("x\x7f\\Q\\");
  ASSERT_TRUE(s.WaitForRow(5, kPathPrompt + "C:\\Q\\")) << s.Dump();
  EXPECT_EQ(s.Dump().find("$ fg"), std::string::npos) << s.Dump();
  s.Send("\rZ\r5\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(SettingsValues(dir.path()), "C:\\Q\\\r\nZ\r\n5\r\n");
}

// Ctrl-Z is a key to the program, not the suspend character: typed at a prompt or during the
// pass it stops nothing, repaints nothing and leaves the typed text as it was.
TEST(ShellTest, CtrlZTypedAtAPromptStopsNothing) {
  TempDir dir;
  PtySession s({"-c"}, dir.path(), AsJob());
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt)));
  s.Send("C:\\B");
  ASSERT_TRUE(s.WaitForRow(5, kPathPrompt + "C:\\B"));
  s.ReadFor(100);
  const std::size_t shown = s.raw().size();
  s.Send("\x1a");
  s.ReadFor(300);
  EXPECT_FALSE(s.Stopped());
  EXPECT_EQ(s.raw().size(), shown) << "nothing sent, nothing repainted";
  EXPECT_EQ(s.Row(5), kPathPrompt + "C:\\B");
  s.Send("\\\rZ\r5\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(SettingsValues(dir.path()), "C:\\B\\\r\nZ\r\n5\r\n");
}

TEST(ShellTest, CtrlZTypedDuringThePassStopsNothing) {
  Board board(ManyUsers(150));
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), AsJob());
  ASSERT_TRUE(s.WaitForText("user 20")) << s.Dump();
  s.Send("\x1a");
  s.ReadFor(300);
  EXPECT_FALSE(s.Stopped());
  EXPECT_EQ(s.WaitExit().status, 0);
  // The whole screen is painted once, at the start; a repaint would clear it again.
  std::size_t clears = 0;
  for (std::size_t at = 0; (at = s.raw().find("\x1b[2J", at)) != std::string::npos; ++at) ++clears;
  EXPECT_EQ(clears, 1u) << "never repainted";
  EXPECT_EQ(Trimmed(s.Text(28, 10, 30)), "user 149");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
}

// Started with SIGTSTP ignored, as a parent that means it never to stop starts it, the program
// leaves it so: a stop signal stops nothing, and the pass goes on to its end.
TEST(ShellTest, AStopSignalInheritedAsIgnoredStopsNothing) {
  Board board(ManyUsers(150));
  StartOptions options = AsJob();
  options.ignore_stop = true;
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), options);
  ASSERT_TRUE(s.WaitForText("user 20")) << s.Dump();
  s.Signal(SIGTSTP);
  EXPECT_FALSE(s.WaitStopped(1000));
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
}

// Keys typed during the pass, which it never reads, are dropped at a break, so that none of
// them reaches the shell after it as a command.
TEST(ShellTest, KeysTypedAheadAreDroppedAtABreak) {
  Board board(ManyUsers(150));
  PtySession s({board.DataPath(), "Z", "9"}, board.path());
  ASSERT_TRUE(s.WaitForText("user 20")) << s.Dump();
  s.Send("rm -rf x\n");
  s.ReadFor(200);
  ASSERT_GT(s.InputWaiting(), 0) << "the keys wait at the terminal";
  s.Signal(SIGINT);
  EXPECT_EQ(s.WaitExit().status, 255);
  EXPECT_EQ(s.InputWaiting(), 0);
}

// Under nohup a hang-up is ignored, and the pass goes on headless to its end once the terminal
// is gone.
TEST(ShellTest, UnderNohupAHangUpIsSurvived) {
  Board board(ManyUsers(60));
  StartOptions options;
  options.ignore_hangup = true;
  PtySession s({board.DataPath(), "Z", "9"}, board.path(), options);
  ASSERT_TRUE(s.WaitForText("user 5")) << s.Dump();
  s.Signal(SIGHUP);
  ASSERT_TRUE(s.WaitForText("user 15")) << "still going\n" << s.Dump();
  s.HangUp();
  const auto result = s.WaitExit(10000);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
}

// Resized, the screen keeps the cells both sizes share, and later output wraps and scrolls at
// the new size.
TEST(ShellTest, ResizedDuringThePass) {
  const std::string header = "            Giving all users with flag Z 9 filepoints";
  {
    // A smaller screen that still holds the status panel.
    Board board(ManyUsers(120));
    PtySession s({board.DataPath(), "Z", "9"}, board.path());
    ASSERT_TRUE(s.WaitForText("user 10")) << s.Dump();
    s.Resize(50, 20);
    ASSERT_TRUE(s.WaitForRow(1, kBanner.substr(0, 50))) << s.Dump();
    EXPECT_EQ(s.Row(4), header.substr(0, 50));
    EXPECT_EQ(s.Text(10, 10, 17), "User Name      : ");
    ASSERT_TRUE(s.WaitForText("user 40")) << s.Dump();
    s.Resize(80, 25);
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, 0);
    // What lay outside the small screen is gone; what the pass wrote since is whole.
    EXPECT_EQ(s.Row(1), kBanner.substr(0, 50));
    EXPECT_EQ(s.Row(4), header.substr(0, 50));
    EXPECT_EQ(s.Text(10, 13, 17), "User New Ftps  : ");
    EXPECT_EQ(Trimmed(s.Text(28, 10, 53)), "user 119");
    EXPECT_EQ(Trimmed(s.Text(28, 11, 53)), "Yes");
    EXPECT_EQ(Trimmed(s.Text(28, 12, 53)), "119");
    EXPECT_EQ(Trimmed(s.Text(28, 13, 53)), "9");
    EXPECT_EQ(s.cursor_column(), 1);
    EXPECT_EQ(s.cursor_row(), 14);
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
  }
  {
    // A screen too small for the panel: every record's values wrap and scroll it.
    Board board(ManyUsers(120));
    PtySession s({board.DataPath(), "Z", "9"}, board.path());
    ASSERT_TRUE(s.WaitForText("user 10")) << s.Dump();
    s.Resize(40, 12);
    ASSERT_TRUE(s.WaitForText("user 30")) << s.Dump();
    s.Resize(80, 25);
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(Trimmed(s.Text(28, 10, 53)), "user 119") << s.Dump();
    EXPECT_EQ(Trimmed(s.Text(28, 11, 53)), "Yes");
    EXPECT_EQ(Trimmed(s.Text(28, 12, 53)), "119");
    EXPECT_EQ(Trimmed(s.Text(28, 13, 53)), "9");
    EXPECT_EQ(s.cursor_row(), 14);
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9));
  }
}

TEST(ShellTest, ResizedAtAPrompt) {
  const std::string message = "Invalid Format! Please enter like C:\\QRX\\DATA\\";
  TempDir dir;
  PtySession s({"-c"}, dir.path());
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt)));
  s.Resize(40, 12);
  ASSERT_TRUE(s.WaitForRow(5, kPathPrompt.substr(0, 40))) << s.Dump();
  EXPECT_EQ(s.Row(1), kBanner.substr(0, 40));
  EXPECT_EQ(s.Row(6), "") << "the prompt's end lay outside the small screen";
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_column(), 40) << "the cursor stays on the screen";
  // Wrong answers now wrap at 40 columns and scroll the small screen, so that the last
  // message and the prompt after it fill its four bottom rows.
  for (int i = 1; i <= 4; ++i) s.Send("bad" + std::to_string(i) + "\r");
  ASSERT_TRUE(s.WaitForRow(8, kPathPrompt.substr(40) + "bad4")) << s.Dump();
  ASSERT_TRUE(s.WaitForRow(12, kPathPrompt.substr(40))) << s.Dump();
  EXPECT_EQ(s.Row(11), kPathPrompt.substr(0, 40)) << s.Dump();
  EXPECT_EQ(s.Row(10), message.substr(40));
  EXPECT_EQ(s.Row(9), message.substr(0, 40));
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitForRow(11, kPathPrompt.substr(0, 40))) << s.Dump();
  EXPECT_EQ(s.Row(13), "") << "the wider screen shows no stale cells";
  s.Send("C:\\X\\\r");
  ASSERT_TRUE(s.WaitForText(Trimmed(kFlagPrompt))) << s.Dump();
  EXPECT_EQ(s.Row(13), Trimmed(kFlagPrompt)) << "later output wraps at 80 columns again\n"
                                             << s.Dump();
  s.Send("Q\r12\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(SettingsValues(dir.path()), "C:\\X\\\r\nQ\r\n12\r\n");
}

// In a locale that is not UTF-8 only printable ASCII reaches the terminal, so a name cannot
// smuggle a control sequence to an 8-bit terminal: the byte BE is ╛, which UTF-8 sends as
// E2 95 9B, and 9B alone is such a terminal's CSI.
TEST(ShellTest, ANonUnicodeLocaleGetsOnlyAscii) {
  Board board({{"\xBE"
                "1;1HHACKED",
                1,
                {{kZ, 1}}},
               {"Z\x81rich \xC9\xCD\xBB", 2, {}}});
  StartOptions options;
  options.env = {{"LANG", "C"}, {"LC_ALL", "C"}};
  options.eight_bit_terminal = true;
  PtySession s({board.DataPath(), "Z", "5"}, board.path(), options);
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.Row(1), kBanner);
  EXPECT_EQ(s.Dump().find("HACKED"), std::string::npos) << "the first name is long gone";
  for (const char c : s.raw()) {
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "a byte above 127 was sent";
  }
  EXPECT_EQ(Trimmed(s.Text(28, 10, 30)), "Zurich +-+") << s.Dump();
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 5));
}

TEST(ShellTest, ANonUnicodeLocaleShowsTheFirstNameAsAscii) {
  Board board(
      {{"\xBE"
        "1;1HHACKED",
        1,
        {{kZ, 1}}}});
  StartOptions options;
  options.env = {{"LANG", "C"}, {"LC_ALL", "C"}};
  options.eight_bit_terminal = true;
  PtySession s({board.DataPath(), "Z", "5"}, board.path(), options);
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.Row(1), kBanner);
  EXPECT_EQ(Trimmed(s.Text(28, 10, 30)), "+1;1HHACKED");
}

// A locale that is named but not installed still tells its character set by its name.
TEST(ShellTest, AUtf8LocaleThatIsNotInstalledIsStillUtf8) {
  Board board({{"\xC9\xCD\xBB caf\x82", 1, {}}});
  StartOptions options;
  options.env = {{"LANG", "xx_YY.UTF-8"}};
  PtySession s({board.DataPath(), "Z", "5"}, board.path(), options);
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(Trimmed(s.Text(28, 10, 30)), "╔═╗ café");
}

TEST(ShellTest, TheCLocaleIgnoresTypedBytesAbove127) {
  TempDir dir;
  StartOptions options;
  options.env = {{"LC_ALL", "C"}};
  options.eight_bit_terminal = true;
  PtySession s({"-c"}, dir.path(), options);
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt)));
  // In the C locale typed bytes above 127 mean nothing and are ignored.
  s.Send("C:\\\xDC\xC3\x9C\\\rZ\r5\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(SettingsValues(dir.path()), "C:\\\\\r\nZ\r\n5\r\n");
}

// Started with '&', the program does its job headless instead of stopping for the terminal;
// on a terminal that cannot place the cursor it gets no screen either.
TEST(ShellTest, RunsHeadlessInTheBackgroundAndOnADumbTerminal) {
  StartOptions background;
  background.background = true;
  StartOptions dumb;
  dumb.env = {{"TERM", "dumb"}};
  for (const auto& [what, options] : {std::pair{"background", background}, {"TERM=dumb", dumb}}) {
    Board board(ManyUsers(10));
    PtySession s({board.DataPath(), "Z", "9"}, board.path(), options);
    EXPECT_EQ(s.WaitExit(10000).status, 0) << what;
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 9)) << what;
    EXPECT_EQ(s.raw(), "") << what << ": nothing was written on the terminal";
  }
}

// On a POSIX system the board's data lives under an absolute path, which passes question 1.
TEST(ShellTest, APosixDataPathPassesTheFirstQuestion) {
  Board board(ManyUsers(3));
  PtySession s({"-c"}, board.path());
  ASSERT_TRUE(s.WaitForText(Trimmed(kPathPrompt)));
  s.Send("srv/board/\r");
  ASSERT_TRUE(s.WaitForText("Invalid Format!")) << "a relative POSIX path still fails";
  s.Send(board.DataPath() + "\rz\r-7\r");
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(SettingsValues(board.path()), board.DataPath() + "\r\nz\r\n-7\r\n");
  PtySession next({}, board.path());
  EXPECT_EQ(next.WaitExit().status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, -7));
}

}  // namespace
