// The preview of a pass and of an undo at their edges: what comes from the command line is
// shown escaped, a flag that names no letter is told, and neither ever pauses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_session.h"
#include "support/strace.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::HaveStrace;
using testing_support::kZ;
using testing_support::LogLines;
using testing_support::RunHeadless;
using testing_support::UnderStrace;

std::vector<FixtureUser> Users(int count) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < count; ++i) {
    FixtureUser user{"user " + std::to_string(i), static_cast<std::int16_t>(i), {}};
    if (i % 2 == 0) user.flags = {{kZ, 1}};
    users.push_back(user);
  }
  return users;
}

// The flag as given is shown escaped in the preview's last line, so that no byte of the
// command line reaches standard output as a control; a flag that names no letter flag is told,
// so that a preview from cron does not pass for a list of nobody.
TEST(PreviewTest, TheFlagIsShownEscapedAndOneThatNamesNoLetterIsTold) {
  Board board(Users(4));
  const struct Case {
    std::string flag;
    std::string last;  // the last line
    std::string told;
  } cases[] = {
      {"Z", "2 of 4 users have flag Z: 2 would change, 0 have 500 already; nothing was written\n",
       ""},
      {"\033]2;owned\007",
       "0 of 4 users have flag \\033]2;owned\\a: 0 would change, 0 have 500 already; nothing was "
       "written\n",
       "talquil: the flag \"\\033]2;owned\\a\" names no letter flag (A to Z): nobody has it\n"},
      {"5", "0 of 4 users have flag 5: 0 would change, 0 have 500 already; nothing was written\n",
       "talquil: the flag \"5\" names no letter flag (A to Z): nobody has it\n"},
  };
  for (const Case& c : cases) {
    const auto result = RunHeadless({"-n", board.DataPath(), c.flag, "500"}, "/");
    EXPECT_EQ(result.status, 0) << c.last;
    EXPECT_TRUE(result.out.ends_with(c.last)) << result.out;
    EXPECT_EQ(result.out.find('\033'), std::string::npos) << result.out;
    EXPECT_EQ(result.err, c.told);
  }
}

// Nobody watches a preview or an undo, so neither pauses after a record as the pass does for
// the person at its panel: a board of 10,000 users is previewed in a blink.
TEST(PreviewTest, APreviewAndAnUndoNeverPause) {
  if (!HaveStrace()) GTEST_SKIP() << "strace shows the pauses";
  Board board(Users(30));
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  const auto pauses = [&](const std::vector<std::string>& args) {
    const auto result =
        UnderStrace(args, "/", {"-o", log, "-e", "trace=nanosleep,clock_nanosleep"});
    EXPECT_LE(result.status, 1) << result.err;
    return LogLines(log).size() - 1;  // the last line is the exit
  };
  EXPECT_GE(pauses({"--journal", journal, board.DataPath(), "Z", "500"}), 30u)
      << "the pass pauses after every record";
  EXPECT_EQ(pauses({"-n", board.DataPath(), "Z", "500"}), 0u);
  EXPECT_EQ(pauses({"-n", "--undo", journal}), 0u);
  EXPECT_EQ(pauses({"--undo", journal}), 0u);
}

}  // namespace
