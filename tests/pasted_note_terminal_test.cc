// The note a journaled pass leaves on the terminal names the command that takes the pass back,
// written so that a sysop can paste it into a shell as it stands, whatever the journal's name
// holds: a quote, blanks, and the characters a shell would otherwise obey.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::FlaggedBoard;
using testing_support::kZ;
using testing_support::PtySession;

// The command the note on the screen names, from "talquil --undo" to just before " takes the
// pass back", or "".
std::string PastedCommand(const PtySession& s) {
  constexpr char kStart[] = "talquil --undo ";
  constexpr char kEnd[] = " takes the pass back";
  for (int row = 1; row <= 25; ++row) {
    const std::string text = testing_support::Trimmed(s.Row(row));
    const std::size_t start = text.find(kStart);
    const std::size_t end = text.rfind(kEnd);
    if (start != std::string::npos && end != std::string::npos && end > start) {
      return text.substr(start, end - start);
    }
  }
  return {};
}

TEST(PastedNoteTest, TheNotesUndoCommandPastedIntoAShellTakesThePassBack) {
  const std::string names[] = {
      "it's.jnl",
      "two  words.jnl",
      "'quoted' and \"double\".jnl",
      "$HOME `id` $(id) \\ ; & | * ? ~ # !.jnl",
  };
  for (const std::string& name : names) {
    Board board(FlaggedBoard(9));
    PtySession pass({"--journal", name, board.DataPath(), "Z", "500"}, board.path(), 250, 25);
    ASSERT_TRUE(pass.WaitForText(" takes the pass back")) << name << ": " << pass.Dump();
    ASSERT_EQ(pass.WaitExit().status, 0) << name;
    ASSERT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << name;
    const std::string command = PastedCommand(pass);
    ASSERT_FALSE(command.empty()) << pass.Dump();
    // Pasted in the folder where the pass ran, with talquil standing for the program tested.
    const std::string shell = "cd '" + board.path() + "' && talquil() { '" +
                              testing_support::TalquilPath() + "' \"$@\"; } && " + command +
                              " >/dev/null";
    EXPECT_EQ(std::system(shell.c_str()), 0) << name << ": " << command;
    EXPECT_EQ(board.UserFile(), board.Original()) << name << ": " << command;
  }
}

}  // namespace

namespace {

// A journal's name with bytes that a told line shows escaped (a tab, a newline, a control, a
// byte that is not UTF-8), or that starts with a dash: the note's command, pasted into bash,
// names that very journal, written in $'...' where single quotes would take \t as two
// characters, and as --undo=NAME where the name could be taken for an option.
TEST(PastedNoteTest, ANameWithControlBytesIsPastedInDollarQuotes) {
  const struct Case {
    std::string name;
    std::string pasted;  // as the note writes it, after "talquil --undo"
  } cases[] = {
      {"a\tb.jnl", " $'a\\tb.jnl'"},
      {"new\nline's.jnl", " $'new\\nline\\'s.jnl'"},
      {"cr\r\\esc\033[2J.jnl", " $'cr\\r\\\\esc\\x1b[2J.jnl'"},
      {"G\xc3\xbcnter \xff\xfe.jnl", " $'G\xc3\xbcnter \\xff\\xfe.jnl'"},
      {"-n", "=-n"},
      {"-it's\t.jnl", "=$'-it\\'s\\t.jnl'"},
  };
  for (const Case& c : cases) {
    Board board(FlaggedBoard(9));
    PtySession pass({"--journal=" + c.name, board.DataPath(), "Z", "500"}, board.path(), 250, 25);
    ASSERT_EQ(pass.WaitExit().status, 0) << c.pasted << ": " << pass.Dump();
    ASSERT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << c.pasted;
    const std::string command = "talquil --undo" + c.pasted;
    const std::string dump = pass.Dump();
    ASSERT_NE(dump.find(command + " takes the pass back"), std::string::npos)
        << c.pasted << ": " << dump;
    // Pasted into bash in the folder where the pass ran, talquil standing for the program.
    const std::string script = "cd '" + board.path() + "' && talquil() { '" +
                               testing_support::TalquilPath() + "' \"$@\"; } && " + command +
                               " >/dev/null";
    const testing_support::RunResult undo =
        testing_support::RunHeadless({"-c", script}, "/", {}, -1, 60000, [] {
          testing_support::StartOptions options;
          options.program = "/bin/bash";
          return options;
        }());
    EXPECT_EQ(undo.status, 0) << command << ": " << undo.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << command;
  }
}

}  // namespace
