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
