// The real program's command line: options wherever they stand, a refused line touching
// nothing, the undo previewed, and a journal no more readable than its user file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/temp_dir.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::kRecordBytes;
using testing_support::kZ;
using testing_support::ListDir;
using testing_support::PtySession;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::WriteBytes;

std::vector<FixtureUser> Users() {
  std::vector<FixtureUser> users;
  for (int i = 0; i < 9; ++i) {
    FixtureUser user{"user " + std::to_string(i), static_cast<std::int16_t>(i * 10), {}};
    if (i % 3 == 0) user.flags = {{kZ, 1}};
    users.push_back(user);
  }
  return users;
}

// The arguments of a row with its words put in: DATA for the data path, JNL for a journal
// in the board's folder.
std::vector<std::string> Filled(const std::vector<std::string>& words, const Board& board) {
  std::vector<std::string> args;
  for (const std::string& word : words) {
    if (word == "DATA") {
      args.push_back(board.DataPath());
    } else if (word == "JNL") {
      args.push_back(board.File("j.jnl"));
    } else if (word == "--journal=JNL") {
      args.push_back("--journal=" + board.File("j.jnl"));
    } else {
      args.push_back(word);
    }
  }
  return args;
}

std::string TextOf(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

constexpr char kSeeHelp[] = " (talquil --help lists the options)\n";

// Each command line: its status, its told line, what it did to the user file, and whether a
// journal was made; a refused one touches nothing at all, not even the settings file.
TEST(CommandLineProgramTest, EachFormIsReadOrRefusedBeforeAnythingIsTouched) {
  enum Effect { kUnchanged, kPassed };
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string told;  // standard error, whole
    Effect effect;
    bool journal;
    std::string out_starts = {};
  } cases[] = {
      // The forms of today.
      {{"DATA", "Z", "500"}, 0, "", kPassed, false},
      {{"--journal", "JNL", "DATA", "Z", "500"}, 0, "", kPassed, true},
      {{"--dry-run", "DATA", "Z", "500"},
       0,
       "",
       kUnchanged,
       false,
       "Preview, nothing is written: flag Z, 500 file points, on "},
      {{"DATA", "Z", "-5"}, 0, "", kPassed, false},
      {{"DATA", "Z", "--5"}, 0, "Sorry, but --5 is not a number!\n", kUnchanged, false},
      // Options after and between the arguments.
      {{"DATA", "Z", "500", "--dry-run"},
       0,
       "",
       kUnchanged,
       false,
       "Preview, nothing is written: flag Z, 500 file points, on "},
      {{"DATA", "-n", "Z", "500"},
       0,
       "",
       kUnchanged,
       false,
       "Preview, nothing is written: flag Z, 500 file points, on "},
      {{"DATA", "Z", "500", "--journal", "JNL"}, 0, "", kPassed, true},
      {{"DATA", "--journal=JNL", "Z", "500"}, 0, "", kPassed, true},
      {{"--", "DATA", "Z", "500"}, 0, "", kPassed, false},
      {{"DATA", "Z", "500", "--help"}, 0, "", kUnchanged, false, "Usage: talquil"},
      // Refused, with 87 and one told line.
      {{"--dryrun", "DATA", "Z", "500"},
       87,
       "talquil: unknown option --dryrun" + std::string(kSeeHelp),
       kUnchanged,
       false},
      {{"DATA", "Z", "500", "--jurnal", "JNL"},
       87,
       "talquil: unknown option --jurnal" + std::string(kSeeHelp),
       kUnchanged,
       false},
      {{"--c"}, 87, "talquil: unknown option --c" + std::string(kSeeHelp), kUnchanged, false},
      {{"DATA", "Z", "500", "--journal"},
       87,
       "talquil: --journal needs the name of its file: --journal FILE\n",
       kUnchanged,
       false},
      {{"--undo"},
       87,
       "talquil: --undo needs the name of its file: --undo FILE\n",
       kUnchanged,
       false},
      {{"--journal", "JNL", "--journal", "JNL", "DATA", "Z", "500"},
       87,
       "talquil: --journal is given twice\n",
       kUnchanged,
       false},
      {{"--dry-run", "--journal", "JNL", "DATA", "Z", "500"},
       87,
       "talquil: --journal and --dry-run do not go together: a preview writes nothing\n",
       kUnchanged,
       false},
      {{"--journal", "JNL", "--undo", "JNL"},
       87,
       "talquil: --journal and --undo do not go together: an undo keeps no journal\n",
       kUnchanged,
       false},
      {{"--journal", "JNL", "-c"},
       87,
       "talquil: the configuration mode (-c) takes no options\n",
       kUnchanged,
       false},
      {{"-n", "-c"},
       87,
       "talquil: the configuration mode (-c) takes no options\n",
       kUnchanged,
       false},
      // Past POINTS a word meant as an option is refused, where it was dropped and the pass
      // ran for real; -c stays ignored there, and the first three words are what they were.
      {{"DATA", "Z", "500", "-dry-run"},
       87,
       "talquil: unknown option -dry-run: a long option starts with two dashes: --dry-run" +
           std::string(kSeeHelp),
       kUnchanged,
       false},
      {{"DATA", "Z", "500", "---dry-run"},
       87,
       "talquil: unknown option ---dry-run: a long option starts with two dashes: --dry-run" +
           std::string(kSeeHelp),
       kUnchanged,
       false},
      {{"--journal", "JNL", "DATA", "Z", "500", "-nh"},
       87,
       "talquil: unknown option -nh: a single dash takes one letter, -n or -h" +
           std::string(kSeeHelp),
       kUnchanged,
       false},
      {{"DATA", "Z", "500",
        "\xe2\x80\x94"
        "dry-run"},
       87,
       "talquil: unknown option \xe2\x80\x94"
       "dry-run: it starts with an em dash (U+2014), not "
       "with --; type --dry-run\n",
       kUnchanged,
       false},
      {{"DATA", "Z", "500", "-c"}, 0, "", kPassed, false},
      {{"-cx", "Z", "500"},
       2,
       "talquil: -cxuser.lst: No such file or directory\n",
       kUnchanged,
       false},
      {{"-./", "Z", "500"},
       3,
       "talquil: -./user.lst: No such file or directory\n",
       kUnchanged,
       false},
      // The undo takes nothing beside its journal, which names the user file.
      {{"--undo", "JNL", "/srv/bbs/", "Z", "500"},
       87,
       "talquil: --undo FILE takes no other arguments (/srv/bbs/): its journal names the user "
       "file, "
       "the flag and the points\n",
       kUnchanged,
       false},
      {{"--undo", "JNL", "-dry-run"},
       87,
       "talquil: unknown option -dry-run: a long option starts with two dashes: --dry-run" +
           std::string(kSeeHelp),
       kUnchanged,
       false},
  };
  for (const Case& c : cases) {
    Board board(Users());
    const std::vector<std::string> args = Filled(c.args, board);
    std::string what;
    for (const std::string& word : c.args) what += " " + word;
    // From a folder of its own, so that a configuration mode or a settings file would show.
    testing_support::TempDir here;
    const auto result = RunHeadless(args, here.path(), "C:\\QRX\\DATA\\\nZ\n500\n");
    EXPECT_EQ(result.status, c.status) << what << ": " << result.err;
    EXPECT_EQ(result.err, c.told) << what;
    EXPECT_TRUE(result.out.starts_with(c.out_starts)) << what << ": " << result.out;
    if (c.status == 87) {
      EXPECT_EQ(result.out, "") << what;
    }
    EXPECT_EQ(board.UserFile(), c.effect == kPassed
                                    ? board.AfterPass(kZ, c.args[2] == "-5" ? -5 : 500)
                                    : board.Original())
        << what;
    EXPECT_EQ(access(board.File("j.jnl").c_str(), F_OK) == 0, c.journal) << what;
    EXPECT_TRUE(ListDir(here.path()).empty()) << what << ": no settings file made";
  }
}

// After an empty first argument the settings file gives all three and every other word is
// dropped: a word meant as an option there is refused, where the pass ran for real.
TEST(CommandLineProgramTest, AMistypedOptionAfterAnEmptyDataPathIsRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"", "-dry-run"}, {"", "Z", "-nn"}, {"", "---dry-run", "500"}}) {
    Board board(Users());
    board.WriteSettings(board.DataPath(), "Z", "500");
    const auto result = RunHeadless(args, board.path(), "");
    EXPECT_EQ(result.status, 87) << args[1] << ": " << result.err;
    EXPECT_TRUE(result.err.starts_with("talquil: unknown option -")) << result.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << args[1];
  }
}

// A pass told of its journal after its arguments, as a sysop adds an option at the end, is
// taken back by --undo given the same way.
TEST(CommandLineProgramTest, AJournalGivenLastIsKeptAndTheUndoTakesThePassBack) {
  Board board(Users());
  const std::string journal = board.File("j.jnl");
  PtySession pass({board.DataPath(), "Z", "500", "--journal", journal}, board.path());
  ASSERT_EQ(pass.WaitExit().status, 0);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("\nended 0\n"));
  const auto undo = RunHeadless({"--undo=" + journal}, "/");
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(testing_support::LastLine(undo.out), "3 of 3 balances put back, 0 already back");
  EXPECT_EQ(board.UserFile(), board.Original());
}

struct timespec ModificationTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

// The undo previewed, in either order of its options, after the board changed a record since
// the pass: it lists what it would put back, tells what it would keep, writes nothing (the
// bytes and the modification time stay), and has the undo's status; the undo itself then
// changes exactly the records it listed.
TEST(CommandLineProgramTest, TheUndoPreviewedListsWhatTheUndoThenPutsBack) {
  Board board(Users());
  const std::string journal = board.File("j.jnl");
  ASSERT_EQ(RunHeadless({"--journal", journal, board.DataPath(), "Z", "500"}, "/").status, 0);
  auto changed = board.UserFile();
  testing_support::PutPoints(changed, 3 * kRecordBytes, 777);  // the board changed user 3
  WriteBytes(board.UserFilePath(), changed);
  const auto mtime = ModificationTime(board.UserFilePath());
  const std::string lines = testing_support::kBalanceColumns + "\n" +
                            testing_support::BalanceRow(0, "user 0", 500, 0) + "\n" +
                            testing_support::BalanceRow(6, "user 6", 500, 60) + "\n" +
                            "2 of 3 balances would be put back, 0 already back; 1 kept, changed "
                            "since\n";
  const std::string kept =
      "talquil: record 3 (user 3): its balance is 777, not the 500 the pass left: kept\n";
  for (const auto& args : {std::vector<std::string>{"--dry-run", "--undo", journal},
                           std::vector<std::string>{"--undo", journal, "-n"}}) {
    const auto preview = RunHeadless(args, "/");
    EXPECT_EQ(preview.status, 1) << args[0];
    EXPECT_TRUE(preview.out.starts_with("Preview of the undo, nothing is written: the pass of "))
        << preview.out;
    EXPECT_TRUE(preview.out.ends_with("; records counted from 0\n" + lines)) << preview.out;
    EXPECT_EQ(preview.err, kept) << args[0];
    EXPECT_EQ(board.UserFile(), changed) << args[0];
    const auto after = ModificationTime(board.UserFilePath());
    EXPECT_TRUE(after.tv_sec == mtime.tv_sec && after.tv_nsec == mtime.tv_nsec) << args[0];
  }
  // A read-only user file is previewed as any other: the preview opens it for reading alone.
  ASSERT_EQ(chmod(board.UserFilePath().c_str(), 0444), 0);
  EXPECT_TRUE(RunHeadless({"-n", "--undo", journal}, "/").out.ends_with(lines));
  ASSERT_EQ(chmod(board.UserFilePath().c_str(), 0644), 0);

  const auto undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 1);
  // The same lines, of what was put back.
  EXPECT_TRUE(undo.out.starts_with("Undo of the pass of ")) << undo.out;
  EXPECT_TRUE(undo.out.ends_with(testing_support::BalanceRow(0, "user 0", 500, 0) + "\n" +
                                 testing_support::BalanceRow(6, "user 6", 500, 60) + "\n" +
                                 "2 of 3 balances put back, 0 already back; 1 kept, changed "
                                 "since\n"))
      << undo.out;
  EXPECT_EQ(undo.err, kept);
  auto want = board.Original();
  testing_support::PutPoints(want, 3 * kRecordBytes, 777);
  EXPECT_EQ(board.UserFile(), want) << "records 0 and 6 put back, 3 kept";
  // A damaged journal is refused as the undo refuses it.
  WriteBytes(journal, std::string("talquil journal 2\n"));
  const auto damaged = RunHeadless({"-n", "--undo", journal}, "/");
  EXPECT_EQ(damaged.status, 106);
  EXPECT_EQ(board.UserFile(), want);
}

// On a terminal a refused command line takes no screen: the told line is all the terminal
// receives, and its modes stay as the shell left them.
TEST(CommandLineProgramTest, ARefusedLineOnATerminalLeavesTheScreenAsItWas) {
  Board board(Users());
  PtySession s({board.DataPath(), "Z", "500", "--dryrun"}, board.path());
  EXPECT_EQ(s.WaitExit().status, 87);
  EXPECT_EQ(s.raw(), "talquil: unknown option --dryrun (talquil --help lists the options)\r\n");
  EXPECT_TRUE(s.ModesAsAtStart());
  EXPECT_EQ(board.UserFile(), board.Original());
}

// The journal holds the flagged users' names and balances: it is made with the user file's
// read and write bits, narrowed by the umask as any new file is, and its owner may always
// read and write it.
TEST(CommandLineProgramTest, AJournalIsNoMoreReadableThanItsUserFile) {
  const mode_t old_umask = umask(022);
  const struct Case {
    mode_t users;
    mode_t journal;
  } cases[] = {{0600, 0600}, {0640, 0640}, {0660, 0640}, {0666, 0644}, {0604, 0604}};
  for (const Case& c : cases) {
    Board board(Users());
    ASSERT_EQ(chmod(board.UserFilePath().c_str(), c.users), 0);
    const std::string journal = board.File("j.jnl");
    ASSERT_EQ(RunHeadless({board.DataPath(), "Z", "500", "--journal", journal}, "/").status, 0);
    struct stat st {};
    ASSERT_EQ(stat(journal.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.journal) << std::oct << "user file " << c.users;
  }
  umask(old_umask);
}

}  // namespace
