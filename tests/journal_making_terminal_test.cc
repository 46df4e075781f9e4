// The journal has its name only once its header is in it: a pass killed before then leaves
// no file of that name for the sysop to find and delete, and the same pass tried again goes
// through. A name that another file takes meanwhile is refused as one there from the start
// is, that file left as it was; and where no unnamed file can be had, the journal is made
// under a made-up name beside its name and moved onto it once its header is in, a move that
// replaces no file, by no file but the pass's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/board.h"
#include "support/flagged_board.h"
#include "support/pty_session.h"
#include "support/strace.h"
#include "support/temp_dir.h"
#include "support/texts.h"

namespace {

using testing_support::Board;
using testing_support::HaveStrace;
using testing_support::kZ;
using testing_support::NumberedUsers;
using testing_support::ReadBytes;
using testing_support::RunHeadless;
using testing_support::RunResult;
using testing_support::UnderStrace;
using testing_support::WriteBytes;

std::string TextOf(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

bool Exists(const std::string& name) {
  struct stat st {};
  return lstat(name.c_str(), &st) == 0;
}

// Waits until strace's log `log` holds `text`: the program has come that far. False when it
// never does.
bool LogReaches(const std::string& log, const std::string& text) {
  for (int i = 0; i < 600; ++i) {
    if (TextOf(ReadBytes(log)).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A pass killed between its journal's making and its header's end (at the header's write,
// and after it, at the naming) leaves no journal, nor any other file beside the user file;
// the same pass run again goes through.
TEST(JournalMakingTest, APassKilledBeforeItsHeaderIsInLeavesNoJournal) {
  if (!HaveStrace()) GTEST_SKIP() << "strace kills the pass";
  const struct {
    const char* what;
    std::string kill;
    bool counts_the_writes;  // the kill is aimed at the header by the pass's writes
  } cases[] = {
      // The header is the pass's first write: the kill comes as it starts.
      {"at the header's write", "inject=write:signal=SIGKILL:when=1", true},
      {"at the naming, the header written", "inject=linkat:signal=SIGKILL", false},
  };
  for (const auto& c : cases) {
    if (c.counts_the_writes && !testing_support::kOnlyTheJournalIsWritten) continue;
    Board board(NumberedUsers(6, 2));
    const testing_support::TempDir journals;
    const std::string journal = journals.File("j.jnl");
    const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
    const RunResult killed =
        UnderStrace(pass, "/", {"-o", "/dev/null", "-e", "trace=write,linkat", "-e", c.kill});
    EXPECT_EQ(killed.status, 1000 + SIGKILL) << c.what << ": " << killed.err;
    EXPECT_FALSE(Exists(journal)) << c.what << ": " << TextOf(ReadBytes(journal));
    EXPECT_EQ(testing_support::ListDir(journals.path()), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
    const RunResult again = RunHeadless(pass, "/");
    EXPECT_EQ(again.status, 0) << c.what << ": " << again.err;
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << c.what;
    EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("\nended 0\n")) << c.what;
  }
}

// A name there already is refused with 80 and that file left byte for byte as it was: there
// from the start, and put there while the pass writes its journal's header, after the pass
// looked for it. The words are the same either way; a link put there is left too, and so is
// the file it names. A header that then fails to be written (a full disk) is the pass's
// failure, and the file put at the name is still left as it was. Where no unnamed file can be
// had, the name is taken while the journal under a name of its own is moved onto it; the move
// replaces nothing, and the journal of the made-up name is removed.
TEST(JournalMakingTest, ANameTakenMeanwhileIsRefusedAsOneThereFromTheStart) {
  if (!HaveStrace()) GTEST_SKIP() << "strace holds the header's write back";
  if (!testing_support::kOnlyTheJournalIsWritten) GTEST_SKIP() << testing_support::kOthersWrite;
  const std::string kept = "not a journal\nbut the sysop's\n";
  const struct {
    const char* what;
    bool as_link;
    std::string header_write;  // what strace does with it, beside holding it back
    int status;
    bool unnamed = true;  // else made under a name of its own, and held back at its move
  } cases[] = {
      {"a file", false, "", 80},
      {"a link", true, "", 80},
      {"a file, the header refused", false, ":error=ENOSPC", 101},
      {"a file, under a name of its own", false, "", 80, false},
      {"a link, under a name of its own", true, "", 80, false},
  };
  for (const auto& c : cases) {
    Board board(NumberedUsers(6, 2));
    const std::string journal = board.File("j.jnl");
    const std::string elsewhere = board.File("notes");
    const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
    const auto put_there = [&] {
      if (c.as_link) {
        WriteBytes(elsewhere, kept);
        ASSERT_EQ(symlink(elsewhere.c_str(), journal.c_str()), 0);
      } else {
        WriteBytes(journal, kept);
      }
    };
    put_there();
    const RunResult from_the_start = RunHeadless(pass, "/");
    EXPECT_EQ(from_the_start.status, 80) << c.what << ": " << from_the_start.err;
    unlink(journal.c_str());

    const std::string log = board.File("calls");
    RunResult raced;
    std::thread run([&] {
      raced = UnderStrace(
          pass, "/",
          c.unnamed ? std::vector<std::string>{"-o", log, "-e", "trace=write", "-e",
                                               "inject=write:delay_enter=3000000" + c.header_write +
                                                   ":when=1"}
                    : std::vector<std::string>{"-o", log, "-P", board.path() + "/", "-P", journal,
                                               "-e", "trace=openat,renameat2", "-e",
                                               "inject=openat:error=EOPNOTSUPP:when=1", "-e",
                                               "inject=renameat2:delay_enter=3000000"});
    });
    const bool held = LogReaches(log, c.unnamed ? "talquil journal 1" : "renameat2(");
    if (held) put_there();
    run.join();
    ASSERT_TRUE(held) << c.what << ": the journal's making was never held back";
    if (!c.unnamed) {
      std::vector<std::string> left = {"calls", "j.jnl", "user.lst"};
      if (c.as_link) left.insert(left.begin() + 2, "notes");
      EXPECT_EQ(testing_support::ListDir(board.path()), left)
          << c.what << ": the journal of the made-up name goes";
    }
    EXPECT_EQ(raced.status, c.status) << c.what << ": " << raced.err;
    if (c.status == 80) {
      // After what strace may say of the folder's name it was given.
      EXPECT_TRUE(raced.err.ends_with(from_the_start.err)) << c.what << ": " << raced.err;
    }
    EXPECT_EQ(TextOf(ReadBytes(c.as_link ? elsewhere : journal)), kept) << c.what;
    if (c.as_link) {
      struct stat st {};
      EXPECT_TRUE(lstat(journal.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << c.what;
    }
    EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
  }
}

// Where the file system has no unnamed files (the make refused as an old kernel or a file
// system without them refuses it), or /proc, through which an unnamed file gets its name, is
// not there, the journal is made under a name of its own beside its name and moved onto it,
// a move that replaces no file, once its header is in; the pass goes through, and no file of
// the made-up name is left.
TEST(JournalMakingTest, WithoutUnnamedFilesTheJournalIsMadeUnderANameOfItsOwn) {
  if (!HaveStrace()) GTEST_SKIP() << "strace refuses the unnamed file";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
  // The made journal's calls: how it was opened, and how it was named afterwards.
  const auto made = [&] {
    std::string calls;
    for (const std::string& line : testing_support::LogLines(log)) {
      if (line.find(journal) != std::string::npos || line.find("O_TMPFILE") != std::string::npos) {
        calls.append(line.substr(0, line.find('(') + 1)).append(" ");
        if (line.find("O_EXCL") != std::string::npos) calls.append("named ");
      }
    }
    return calls;
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> cases;
  for (const char* refusal : {"EOPNOTSUPP", "EISDIR", "EINVAL"}) {
    // The unnamed file is made in the journal's folder, the first open of that name.
    cases.push_back(
        {refusal,
         {"-o", log, "-P", board.path() + "/", "-P", journal, "-e", "trace=openat,linkat,renameat2",
          "-e", std::string("inject=openat:error=") + refusal + ":when=1"}});
  }
  for (const auto& [what, strace_args] : cases) {
    WriteBytes(board.UserFilePath(), board.Original());
    unlink(journal.c_str());
    const RunResult result = UnderStrace(pass, "/", strace_args);
    EXPECT_EQ(result.status, 0) << what << ": " << result.err;
    EXPECT_EQ(made(), "openat( renameat2( ") << what;
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << what;
    EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("\nended 0\n")) << what;
    EXPECT_EQ(testing_support::ListDir(board.path()),
              (std::vector<std::string>{"calls", "j.jnl", "user.lst"}))
        << what;
  }
  // Without /proc: a folder of its own mounted over it, where the superuser may.
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0) return;
  WriteBytes(board.UserFilePath(), board.Original());
  unlink(journal.c_str());
  testing_support::StartOptions options;
  options.launcher = "/usr/bin/unshare";
  options.launcher_args = {"-m",
                           "sh",
                           "-c",
                           "mount -t tmpfs none /proc && exec \"$0\" \"$@\"",
                           "/usr/bin/strace",
                           "-o",
                           log,
                           "-P",
                           journal,
                           "-e",
                           "trace=openat,linkat,renameat2"};
  const RunResult no_proc = RunHeadless(pass, "/", {}, -1, 60000, options);
  if (no_proc.err.find("mount") != std::string::npos) return;  // no mount allowed here
  EXPECT_EQ(no_proc.status, 0) << no_proc.err;
  EXPECT_EQ(made(), "renameat2( ") << "without /proc";
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << "without /proc";
  EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("\nended 0\n")) << "without /proc";
}

// An undo started while the pass holds its journal's header back never takes that journal
// for a damaged one, which its sysop would delete while the pass goes on to rewrite records
// into it. Whether the journal is unnamed until its header is in or made under a name of its
// own (no unnamed files), the undo, and its preview, find no journal of that name. The pass
// then goes through, and its journal is undone.
TEST(JournalMakingTest, AnUndoWhileTheHeaderIsHeldBackFindsNoDamagedJournal) {
  if (!HaveStrace()) GTEST_SKIP() << "strace holds the header's write back";
  if (!testing_support::kOnlyTheJournalIsWritten) GTEST_SKIP() << testing_support::kOthersWrite;
  const struct {
    const char* what;
    bool unnamed;
    const char* undo;  // the undo's option beside --undo
  } cases[] = {
      {"unnamed", true, "--undo"},
      {"unnamed, previewed", true, "--dry-run"},
      {"under a name of its own", false, "--undo"},
      {"under a name of its own, previewed", false, "--dry-run"},
  };
  for (const auto& c : cases) {
    Board board(NumberedUsers(6, 2));
    const std::string journal = board.File("j.jnl");
    const std::string log = board.File("calls");
    const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
    // The unnamed journal's header is held back; the one under a name of its own, which strace
    // cannot tell by its name, is held back at its move onto the journal's name, its header in.
    std::vector<std::string> strace_args = {"-o", log, "-e", "trace=openat,write,renameat2"};
    if (c.unnamed) {
      strace_args.insert(strace_args.end(), {"-e", "inject=write:delay_enter=3000000:when=1"});
    } else {
      strace_args.insert(strace_args.end(), {"-P", board.path() + "/", "-P", journal, "-e",
                                             "inject=openat:error=EOPNOTSUPP:when=1", "-e",
                                             "inject=renameat2:delay_enter=3000000:when=1"});
    }
    RunResult held_pass;
    std::thread run([&] { held_pass = UnderStrace(pass, "/", strace_args); });
    const bool held = LogReaches(log, c.unnamed ? "talquil journal 1" : "renameat2(");
    std::vector<std::string> undo = {"--undo", journal};
    if (std::string(c.undo) != "--undo") undo.insert(undo.begin(), c.undo);
    const RunResult meanwhile = held ? RunHeadless(undo, "/") : RunResult{};
    run.join();
    ASSERT_TRUE(held) << c.what << ": the journal's making was never held back";
    EXPECT_EQ(meanwhile.status, 2) << c.what << ": " << meanwhile.err;
    EXPECT_EQ(meanwhile.err, "talquil: " + journal + ": No such file or directory\n") << c.what;
    EXPECT_EQ(held_pass.status, 0) << c.what << ": " << held_pass.err;
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << c.what;
    const RunResult undone = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(undone.status, 0) << c.what << ": " << undone.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
  }
}

// A journal whose header is missing or cut short while a pass holds it marked, as where it is
// made under its name at once (Windows, or a folder where no file of a made-up name can be
// made), is that pass's, still being written: the undo and its preview are refused as for any
// pass still running, never told it is damaged.
TEST(JournalMakingTest, AHeaderlessJournalItsPassHoldsMarkedIsStillRunning) {
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  for (const std::string& text : {std::string(), std::string("talquil journal 1\nuser fi")}) {
    WriteBytes(journal, text);
    const int held = open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    for (const std::vector<std::string>& undo :
         {std::vector<std::string>{"--undo", journal},
          std::vector<std::string>{"--dry-run", "--undo", journal}}) {
      const RunResult result = RunHeadless(undo, "/");
      EXPECT_EQ(result.status, 33) << undo.front() << " " << text.size() << ": " << result.err;
      EXPECT_EQ(result.err,
                "talquil: " + journal + ": the pass that keeps this journal is still running\n");
    }
    close(held);
    const RunResult let_go = RunHeadless({"--undo", journal}, "/");
    EXPECT_EQ(let_go.status, 106) << "no pass holds it: damaged, " << let_go.err;
  }
  EXPECT_EQ(board.UserFile(), board.Original());
}

// A name the system will not look up is refused as the named create always refused it, its
// words those of the refusal alone, before any journal's header is written: a last part too
// long for any file's name, a path through the user file, a folder that is a loop of links.
TEST(JournalMakingTest, ANameThatCannotBeLookedUpIsRefusedAsItAlwaysWas) {
  Board board(NumberedUsers(6, 2));
  ASSERT_EQ(symlink("loop", board.File("loop").c_str()), 0);
  const struct {
    const char* what;
    std::string name;
    int status;
    const char* words;
  } cases[] = {
      {"too long", board.File(std::string(300, 'j')), 3, "File name too long"},
      {"through a file", board.UserFilePath() + "/j.jnl", 3, "Not a directory"},
      {"a loop of links", board.File("loop/j.jnl"), 3, "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    const RunResult result = RunHeadless({"--journal", c.name, board.DataPath(), "Z", "500"}, "/");
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
    EXPECT_EQ(result.err, "talquil: " + c.name + ": " + c.words + "\n") << c.what;
    EXPECT_EQ(testing_support::ListDir(board.path()),
              (std::vector<std::string>{"loop", "user.lst"}))
        << c.what;
    EXPECT_EQ(board.UserFile(), board.Original()) << c.what;
  }
}

// A journal whose folder cannot be synced is refused before it is named: its pass never
// removes by that name a file that another account put there meanwhile (in a folder that
// others may write), nor leaves a journal. The folder's open for its sync is held back and
// then refused; while it is held, the sysop's file takes the journal's name.
TEST(JournalMakingTest, AFolderThatCannotBeSyncedRemovesNoFileOfTheJournalsName) {
  if (!HaveStrace()) GTEST_SKIP() << "strace holds back and refuses the folder's open";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  const std::string kept = "not a journal\nbut the sysop's\n";
  const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
  RunResult refused;
  // The folder's first open makes the unnamed journal; its second is the one for its sync.
  std::thread run([&] {
    refused = UnderStrace(pass, "/",
                          {"-o", log, "-P", board.path() + "/", "-e", "trace=openat", "-e",
                           "inject=openat:delay_enter=3000000:error=EACCES:when=2"});
  });
  const bool held = LogReaches(log, "O_DIRECTORY");
  if (held) {
    // Whatever the pass named is moved aside, as another account may in such a folder.
    (void)rename(journal.c_str(), board.File("moved").c_str());
    WriteBytes(journal, kept);
  }
  run.join();
  ASSERT_TRUE(held) << "the folder's open was never held back";
  EXPECT_EQ(refused.status, 5) << refused.err;
  // After strace's own word on the folder's name.
  EXPECT_TRUE(refused.err.ends_with(
      "\ntalquil: " + journal +
      ": the journal's folder could not be synced, so its name might not outlast a power cut: "
      "Permission denied; no record was touched\n"))
      << refused.err;
  EXPECT_EQ(TextOf(ReadBytes(journal)), kept);
  EXPECT_FALSE(Exists(board.File("moved")));
  EXPECT_EQ(board.UserFile(), board.Original());
}

// Where no unnamed file can be had (the make refused as a file system without them refuses
// it), a pass killed before its journal has its name, the header in the file of the made-up
// name beside it, leaves no journal of that name: the undo finds none, and the same pass tried
// again goes through. Only the file of the made-up name is left, which refuses nothing.
TEST(JournalMakingTest, WithoutUnnamedFilesAPassKilledBeforeItsJournalIsNamedLeavesNoJournal) {
  if (!HaveStrace()) GTEST_SKIP() << "strace refuses the unnamed file and kills the pass";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
  const RunResult killed = UnderStrace(
      pass, "/",
      {"-o", "/dev/null", "-P", board.path() + "/", "-P", journal, "-e", "trace=openat,renameat2",
       "-e", "inject=openat:error=EOPNOTSUPP:when=1", "-e", "inject=renameat2:signal=SIGKILL"});
  EXPECT_EQ(killed.status, 1000 + SIGKILL) << killed.err;
  EXPECT_FALSE(Exists(journal)) << TextOf(ReadBytes(journal));
  EXPECT_EQ(board.UserFile(), board.Original());
  std::vector<std::string> left;
  for (const std::string& name : testing_support::ListDir(board.path())) {
    if (name.starts_with("j.jnl.")) {
      left.push_back(name);
      EXPECT_TRUE(TextOf(ReadBytes(board.File(name))).starts_with("talquil journal 1\n")) << name;
    }
  }
  EXPECT_EQ(left.size(), 1u) << "the file of the made-up name, its header in";
  const RunResult undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 2) << undo.err;
  const RunResult again = RunHeadless(pass, "/");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
}

// Where no unnamed file can be had and the move onto the journal's name is refused, the pass
// is refused before any record is touched, its words saying why, and neither the journal nor
// its file of the made-up name is left: the same pass tried again goes through. A file system
// that moves no file without replacing one and gives no file a second name either (where the
// journal was always made under its name at once) still gets its journal.
TEST(JournalMakingTest, WithoutUnnamedFilesAMoveRefusedLeavesNoFileButOneWithoutLinksNamesIt) {
  if (!HaveStrace()) GTEST_SKIP() << "strace refuses the unnamed file and the move";
  const struct {
    const char* move;   // the refusal of the move that replaces no file
    const char* link;   // the refusal of the second name, where the move is not had
    const char* words;  // the refusal's words, or nothing where the pass goes through
  } cases[] = {
      {"EINVAL", "EPERM", nullptr},
      {"ENOSYS", "EOPNOTSUPP", nullptr},
      {"ENOSPC", nullptr, "No space left on device"},
      {"EDQUOT", nullptr, "Disk quota exceeded"},
      {"EPERM", nullptr, "Operation not permitted"},
      {"EXDEV", nullptr, "Invalid cross-device link"},
      {"EINVAL", "EMLINK", "Too many links"},
      {"ENOSYS", "ENOSPC", "No space left on device"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.move) + "/" + (c.link ? c.link : "-");
    Board board(NumberedUsers(6, 2));
    const std::string journal = board.File("j.jnl");
    const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
    std::vector<std::string> strace_args = {"-o", "/dev/null",
                                            "-P", board.path() + "/",
                                            "-P", journal,
                                            "-e", "trace=openat,renameat2,link",
                                            "-e", "inject=openat:error=EOPNOTSUPP:when=1",
                                            "-e", std::string("inject=renameat2:error=") + c.move};
    if (c.link != nullptr) {
      strace_args.insert(strace_args.end(), {"-e", std::string("inject=link:error=") + c.link});
    }
    const RunResult result = UnderStrace(pass, "/", strace_args);
    if (c.words == nullptr) {
      EXPECT_EQ(result.status, 0) << what << ": " << result.err;
      EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << what;
      EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("\nended 0\n")) << what;
      EXPECT_EQ(testing_support::ListDir(board.path()),
                (std::vector<std::string>{"j.jnl", "user.lst"}))
          << what;
      continue;
    }
    EXPECT_NE(result.status, 0) << what;
    EXPECT_NE(result.err.find(journal + ": the journal could not be given its name: " + c.words +
                              "; no record was touched\n"),
              std::string::npos)
        << what << ": " << result.err;
    EXPECT_EQ(board.UserFile(), board.Original()) << what;
    EXPECT_EQ(testing_support::ListDir(board.path()), std::vector<std::string>{"user.lst"}) << what;
    const RunResult again = RunHeadless(pass, "/");
    EXPECT_EQ(again.status, 0) << what << ": " << again.err;
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500)) << what;
  }
}

// A journal's name too long for a made-up part after it, where no unnamed file can be had, is
// still named only once its header is in: its file of a made-up name is made of the name's
// start, shorter than it. A pass killed before the naming leaves only that file, its header
// in; the same pass then goes through.
TEST(JournalMakingTest, WithoutUnnamedFilesANameTooLongForAMadeUpPartIsNamedOnceWhole) {
  if (!HaveStrace()) GTEST_SKIP() << "strace refuses the unnamed file and kills the pass";
  Board board(NumberedUsers(6, 2));
  // As long as a name may be but for a few bytes, the made-up part's seven too many.
  const std::string last = std::string(NAME_MAX - 9, 'j') + ".jnl";
  const std::string journal = board.File(last);
  const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
  const RunResult killed = UnderStrace(
      pass, "/",
      {"-o", "/dev/null", "-P", board.path() + "/", "-P", journal, "-e", "trace=openat,renameat2",
       "-e", "inject=openat:error=EOPNOTSUPP:when=1", "-e", "inject=renameat2:signal=SIGKILL"});
  EXPECT_EQ(killed.status, 1000 + SIGKILL) << killed.err;
  EXPECT_FALSE(Exists(journal));
  EXPECT_EQ(board.UserFile(), board.Original());
  std::vector<std::string> left = testing_support::ListDir(board.path());
  std::erase(left, "user.lst");
  ASSERT_EQ(left.size(), 1u) << "the file of the made-up name, its header in";
  EXPECT_LT(left[0].size(), last.size()) << left[0];
  EXPECT_TRUE(left[0].starts_with(last.substr(0, last.size() - 8) + ".")) << left[0];
  EXPECT_TRUE(TextOf(ReadBytes(board.File(left[0]))).starts_with("talquil journal 1\n"));
  const RunResult undo = RunHeadless({"--undo", journal}, "/");
  EXPECT_EQ(undo.status, 2) << undo.err;
  const RunResult again =
      UnderStrace(pass, "/",
                  {"-o", "/dev/null", "-P", board.path() + "/", "-P", journal, "-e", "trace=openat",
                   "-e", "inject=openat:error=EOPNOTSUPP:when=1"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("\nended 0\n"));
  EXPECT_EQ(testing_support::ListDir(board.path()),
            (std::vector<std::string>{left[0], last, "user.lst"}));
}

// Where no unnamed file can be had, the journal's file of a made-up name is moved onto its
// name by that made-up name. An account that may write the folder and puts a file of its own
// at that name while the move is held back (the pass's file moved aside) never has it taken
// for the pass's journal: the pass is refused with 80, as for a file put at the journal's
// name, before any record is touched, and that file is left byte for byte.
TEST(JournalMakingTest, WithoutUnnamedFilesAFilePutAtTheMadeUpNameIsNeverTakenForTheJournal) {
  if (!HaveStrace()) GTEST_SKIP() << "strace refuses the unnamed file and holds the move back";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  const std::string forged = "talquil journal 1\nuser file /elsewhere/user.lst\n";
  const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
  RunResult held_pass;
  std::thread run([&] {
    held_pass =
        UnderStrace(pass, "/",
                    {"-o", log, "-P", board.path() + "/", "-P", journal, "-e",
                     "trace=openat,renameat2", "-e", "inject=openat:error=EOPNOTSUPP:when=1", "-e",
                     "inject=renameat2:delay_enter=3000000:when=1"});
  });
  const bool held = LogReaches(log, "renameat2(");
  std::string made_up;
  for (const std::string& name : testing_support::ListDir(board.path())) {
    if (name.starts_with("j.jnl.")) made_up = board.File(name);
  }
  const bool swapped =
      held && !made_up.empty() && rename(made_up.c_str(), board.File("aside").c_str()) == 0;
  if (swapped) WriteBytes(made_up, forged);
  run.join();
  ASSERT_TRUE(swapped) << "the move was never held back with its file of a made-up name";
  EXPECT_EQ(held_pass.status, 80) << held_pass.err;
  EXPECT_NE(held_pass.err.find(journal + ": a file of that name is there already"),
            std::string::npos)
      << held_pass.err;
  EXPECT_EQ(TextOf(ReadBytes(journal)), forged);
  EXPECT_EQ(board.UserFile(), board.Original());
}

// On a file system that neither moves a file without replacing one nor gives it a second
// name, the journal's name is taken by an empty file of the pass's own until the journal is
// moved in its place. An undo of that name meanwhile, and its preview, find the pass still
// running (33), never a damaged journal that its sysop would delete; the pass then goes
// through.
TEST(JournalMakingTest, WithoutLinksAnUndoBeforeTheJournalIsInPlaceFindsItsPassRunning) {
  if (!HaveStrace()) GTEST_SKIP() << "strace refuses the unnamed file, the move and the link";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
  RunResult held_pass;
  // The empty file at the journal's name is held back once marked: the only mark of that name.
  std::thread run([&] {
    held_pass = UnderStrace(
        pass, "/",
        {"-o", log, "-P", board.path() + "/", "-P", journal, "-e",
         "trace=openat,renameat2,link,flock", "-e", "inject=openat:error=EOPNOTSUPP:when=1", "-e",
         "inject=renameat2:error=EINVAL", "-e", "inject=link:error=EPERM", "-e",
         "inject=flock:delay_exit=3000000:when=1"});
  });
  const bool held = LogReaches(log, "flock(");
  const RunResult undo = held ? RunHeadless({"--undo", journal}, "/") : RunResult{};
  const RunResult preview = held ? RunHeadless({"--dry-run", "--undo", journal}, "/") : RunResult{};
  run.join();
  ASSERT_TRUE(held) << "the empty file at the journal's name was never marked";
  for (const RunResult* meanwhile : {&undo, &preview}) {
    EXPECT_EQ(meanwhile->status, 33) << meanwhile->err;
    EXPECT_EQ(meanwhile->err,
              "talquil: " + journal + ": the pass that keeps this journal is still running\n");
  }
  EXPECT_EQ(held_pass.status, 0) << held_pass.err;
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("\nended 0\n"));
}

// Where no unnamed file can be had, a file system that keeps no mode bits (FAT, which refuses
// a mode it cannot store) still gets its journal, as it did when the journal was made under
// its name at once: the file of the made-up name is made for its owner alone from the start.
TEST(JournalMakingTest, WithoutUnnamedFilesAFolderThatKeepsNoModesStillGetsItsJournal) {
  if (!HaveStrace()) GTEST_SKIP() << "strace refuses the unnamed file and the mode";
  Board board(NumberedUsers(6, 2));
  const std::string journal = board.File("j.jnl");
  const std::string log = board.File("calls");
  const std::vector<std::string> pass = {"--journal", journal, board.DataPath(), "Z", "500"};
  // The file of the made-up name is known to strace by no name: its making is found by the
  // count of opens before it, taken from a pass run once.
  const RunResult counted = UnderStrace(pass, "/", {"-o", log, "-e", "trace=openat,fchmod"});
  ASSERT_EQ(counted.status, 0) << counted.err;
  int opens = 0;
  bool found = false;
  for (const std::string& line : testing_support::LogLines(log)) {
    if (line.find("fchmod(") != std::string::npos) break;  // none before the journal's
    if (line.find("openat(") == std::string::npos) continue;
    ++opens;
    if (line.find("O_TMPFILE") != std::string::npos) {
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found) << "no unnamed file was made";
  WriteBytes(board.UserFilePath(), board.Original());
  unlink(journal.c_str());
  const RunResult result =
      UnderStrace(pass, "/",
                  {"-o", "/dev/null", "-e", "trace=openat,fchmod", "-e",
                   "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(opens), "-e",
                   "inject=fchmod:error=EPERM"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  EXPECT_TRUE(TextOf(ReadBytes(journal)).ends_with("\nended 0\n"));
  EXPECT_EQ(testing_support::ListDir(board.path()),
            (std::vector<std::string>{"calls", "j.jnl", "user.lst"}));
}

}  // namespace
