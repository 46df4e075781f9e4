// The undo's rules of trust on facts made up as the system could give them: each rule's
// refusal in its exact words, the cases where the undo goes on, and the facts each rule asks
// for only once the rules before it held.

#include "userfile/journal_trust.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"
#include "userfile/journal.h"

namespace userfile {

// A refusal as a failed expectation shows it: its code and its words.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << "refused with " << refusal.code << ": \"" << refusal.words << '"';
}

namespace {

constexpr unsigned kSysop = 1000;    // the account that runs the undo
constexpr unsigned kNobody = 65534;  // another account
constexpr unsigned kHostile = 4242;  // another, whose name is made to move a cursor

// A board's folder by its full path, as this system spells one.
const std::string kBoard = host::kPosixPaths ? "/srv/board/" : "C:\\BBS\\";

// The account names, as the list of accounts gives them; and the accounts asked.
struct Names {
  std::vector<unsigned> asked;
  AccountNamer namer() {
    return [this](unsigned account) {
      asked.push_back(account);
      if (account == kNobody) return std::string("nobody (65534)");
      if (account == kHostile) return std::string("\033]0;owned\a\033[2J (4242)");
      return std::to_string(account);
    };
  }
};

// An existing file of `owner` with the permission bits `mode`: a file of data, or with
// `regular` false a FIFO.
host::FileFacts File(unsigned owner, unsigned mode = 0600, bool regular = true) {
  host::FileFacts facts;
  facts.exists = true;
  facts.regular = regular;
  facts.mode = mode;
  facts.owner = owner;
  facts.volume = 2049;
  facts.id = 131;
  return facts;
}

// The refusal `code` with `words`, or nothing for "" (the undo goes on).
std::optional<Refusal> Told(const std::string& words, host::IoCode code = host::kAccessDenied) {
  if (words.empty()) return std::nullopt;
  return Refusal{code, words};
}

// The journal is opened through no other account's link: one on its way refuses it, and only
// that refusal is a matter of trust; any other failure is reported as the open's own.
TEST(TrustRulesTest, AJournalNamedThroughAnotherAccountsLinkIsNotOpened) {
  const struct Case {
    const char* what;
    host::IoResult opened;
    std::string told;
  } cases[] = {
      {"opened", host::kOk, ""},
      {"another's link on its way",
       {host::kAccessDenied, host::kOthersLinkOnTheWay},
       "a symbolic link of another account's stands on its way; name the journal itself: "
       "nothing was put back"},
      {"any link on its way", {host::kAccessDenied, host::kLinkOnTheWay}, ""},
      {"refused by the system", host::kAccessDenied, ""},
      {"another failure in that link's words",
       {host::kPathNotFound, host::kOthersLinkOnTheWay},
       ""},
      {"not found", host::kFileNotFound, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusalOfTheJournalsOpen(c.opened), Told(c.told)) << c.what;
  }
}

// The open journal, in the order the undo asks: its mode, then what it is. A journal of this
// account's may be anything a name can be; another account's must be a file. The account's
// name is looked up only for a refusal that gives it.
TEST(TrustRulesTest, AJournalIsReadOnlyWhereNoOtherAccountCouldHaveWrittenIt) {
  const struct Case {
    const char* what;
    unsigned owner;
    unsigned mode;
    bool regular;
    std::string told;
  } cases[] = {
      {"its owner's alone", kSysop, 0600, true, ""},
      {"read by its group", kSysop, 0640, true, ""},
      {"read by all", kSysop, 0644, true, ""},
      {"read by others alone", kSysop, 0604, true, ""},
      {"written by its group", kSysop, 0620, true,
       "other accounts may write it (mode 0620): nothing was put back"},
      {"written by others", kSysop, 0602, true,
       "other accounts may write it (mode 0602): nothing was put back"},
      {"written by all", kSysop, 0666, true,
       "other accounts may write it (mode 0666): nothing was put back"},
      {"written by its group, read by all", kSysop, 0664, true,
       "other accounts may write it (mode 0664): nothing was put back"},
      {"set-user-id and sticky, no other writer", kSysop, 07644, true, ""},
      {"this account's FIFO", kSysop, 0644, false, ""},
      {"another's file", kNobody, 0644, true, ""},
      {"another's FIFO", kNobody, 0644, false,
       "it belongs to nobody (65534), and is not a file: no pass wrote it: nothing was put "
       "back"},
      {"another's FIFO that others may write", kNobody, 0666, false,
       "other accounts may write it (mode 0666): nothing was put back"},
      {"another's FIFO, its owner's name hostile", kHostile, 0600, false,
       "it belongs to \\033]0;owned\\a\\033[2J (4242), and is not a file: no pass wrote it: "
       "nothing was put back"},
  };
  for (const Case& c : cases) {
    Names names;
    const host::FileFacts journal = File(c.owner, c.mode, c.regular);
    std::optional<Refusal> refusal = RefusalOfItsMode(journal, true);
    if (!refusal) refusal = RefusalOfItsKind(journal, kSysop, names.namer());
    EXPECT_EQ(refusal, Told(c.told)) << c.what;
    const bool names_its_owner = c.told.find("belongs to") != std::string::npos;
    EXPECT_EQ(names.asked,
              names_its_owner ? std::vector<unsigned>{c.owner} : std::vector<unsigned>{})
        << c.what;
    EXPECT_EQ(IsOwnJournal(journal, kSysop), c.owner == kSysop) << c.what;
  }
}

// Where files have no owners (Windows) the system says nothing of who wrote a journal: every
// journal is the word of whoever runs the undo.
TEST(TrustRulesTest, WhereFilesHaveNoOwnersEveryJournalIsTheUndosOwn) {
  Names names;
  const host::FileFacts journal = File(kNobody, 0666, false);
  EXPECT_EQ(RefusalOfItsMode(journal, false), std::nullopt);
  EXPECT_EQ(RefusalOfItsKind(journal, std::nullopt, names.namer()), std::nullopt);
  EXPECT_TRUE(IsOwnJournal(journal, std::nullopt));
  EXPECT_EQ(RefusalOfItsWriter(journal, std::nullopt, File(kSysop), names.namer()), std::nullopt);
  EXPECT_TRUE(names.asked.empty());
}

// Once its user file is open, another account's journal is taken only from the owner of that
// user file (the board's account, whose pass the superuser may take back); this account's own
// is taken whoever owns the user file.
TEST(TrustRulesTest, AnotherAccountsJournalIsTakenOnlyFromItsUserFilesOwner) {
  const struct Case {
    const char* what;
    unsigned journal_owner;
    unsigned user_file_owner;
    std::string told;
  } cases[] = {
      {"this account's, its user file too", kSysop, kSysop, ""},
      {"this account's, its user file another's", kSysop, kNobody, ""},
      {"another's, who owns its user file", kNobody, kNobody, ""},
      {"another's, its user file this account's", kNobody, kSysop,
       "it belongs to nobody (65534), neither this account nor the owner of the user file it "
       "names: nothing was put back"},
      {"another's, its user file a third account's", kNobody, 0,
       "it belongs to nobody (65534), neither this account nor the owner of the user file it "
       "names: nothing was put back"},
      {"another's, its name hostile", kHostile, kNobody,
       "it belongs to \\033]0;owned\\a\\033[2J (4242), neither this account nor the owner of "
       "the user file it names: nothing was put back"},
  };
  for (const Case& c : cases) {
    Names names;
    const std::optional<Refusal> refusal = RefusalOfItsWriter(
        File(c.journal_owner, 0644), kSysop, File(c.user_file_owner, 0600), names.namer());
    EXPECT_EQ(refusal, Told(c.told)) << c.what;
    EXPECT_EQ(names.asked.empty(), c.told.empty()) << c.what;
  }
}

// The user file a journal names, before it is opened: a file of data named user.lst, also
// once its links are followed, by its full path. The name its links lead to is asked only for
// a name that ends in user.lst.
TEST(TrustRulesTest, AJournalMayNameOnlyAUserFileByItsFullPath) {
  host::FileFacts missing;
  host::FileFacts folder = File(kSysop, 0755, false);
  folder.directory = true;
  const host::FileFacts fifo = File(kSysop, 0644, false);
  const struct Case {
    const char* what;
    std::string user_file;
    host::FileFacts named;
    std::string followed;  // what its links lead to
    bool follows;          // whether that is asked
    std::string told;
  } cases[] = {
      {"the board's user file", kBoard + "user.lst", File(kSysop), kBoard + "user.lst", true, ""},
      {"a user file not there yet", kBoard + "user.lst", missing, kBoard + "user.lst", true, ""},
      {"a link to another user.lst", kBoard + "user.lst", File(kSysop), kBoard + "old/user.lst",
       true, ""},
      {"User.lst", kBoard + "User.lst", File(kSysop), kBoard + "User.lst", false,
       "it names " + kBoard + "User.lst, not a user file (user.lst): nothing was put back"},
      {"users.lst", kBoard + "users.lst", File(kSysop), kBoard + "users.lst", false,
       "it names " + kBoard + "users.lst, not a user file (user.lst): nothing was put back"},
      {"user.lst.bak", kBoard + "user.lst.bak", File(kSysop), kBoard + "user.lst.bak", false,
       "it names " + kBoard + "user.lst.bak, not a user file (user.lst): nothing was put back"},
      {"a user.lst that links to notes", kBoard + "user.lst", File(kSysop), kBoard + "notes.txt",
       true, "it names " + kBoard + "user.lst, not a user file (user.lst): nothing was put back"},
      {"a folder named user.lst", kBoard + "user.lst", folder, kBoard + "user.lst", true,
       "it names " + kBoard + "user.lst, not a user file (user.lst): nothing was put back"},
      {"a FIFO named user.lst", kBoard + "user.lst", fifo, kBoard + "user.lst", true,
       "it names " + kBoard + "user.lst, not a user file (user.lst): nothing was put back"},
      {"user.lst from the current folder", "user.lst", File(kSysop), kBoard + "user.lst", true,
       "it names user.lst, not a user file's full path: nothing was put back"},
      {"a folder from the current one", "data/user.lst", missing, "data/user.lst", true,
       "it names data/user.lst, not a user file's full path: nothing was put back"},
      {"a relative name, not user.lst", "notes.txt", File(kSysop), "notes.txt", false,
       "it names notes.txt, not a user file (user.lst): nothing was put back"},
      {"no name at all", "", missing, "", false,
       "it names , not a user file (user.lst): nothing was put back"},
      {"a name that moves the cursor", kBoard + "\033[2Juser.lst", File(kSysop),
       kBoard + "\033[2Juser.lst", false,
       "it names " + kBoard + "\\033[2Juser.lst, not a user file (user.lst): nothing was put back"},
  };
  for (const Case& c : cases) {
    bool followed = false;
    const std::optional<Refusal> refusal = RefusalOfItsUserFileName(c.user_file, c.named, [&] {
      followed = true;
      return c.followed;
    });
    EXPECT_EQ(refusal, Told(c.told)) << c.what;
    EXPECT_EQ(followed, c.follows) << c.what;
  }
}

// The open of the user file, through no link, and what the open file is: a file of data, the
// very one its name stood for as it was checked. Only a link on the way is a matter of trust
// in the open's result; any other failure is reported as the open's own.
TEST(TrustRulesTest, TheOpenUserFileIsTheOneItsNameStoodFor) {
  const std::string user_file = kBoard + "user.lst";
  const struct OpenCase {
    const char* what;
    host::IoResult opened;
    std::string told;
  } opens[] = {
      {"opened", host::kOk, ""},
      {"a link on its way",
       {host::kAccessDenied, host::kLinkOnTheWay},
       "it names " + user_file + ", and a symbolic link stands on its way: nothing was put back"},
      {"refused by the system", host::kAccessDenied, ""},
      {"refused in other words", {host::kAccessDenied, "a device or a socket, not a journal"}, ""},
      {"another failure in a link's words", {host::kLockViolation, host::kLinkOnTheWay}, ""},
      {"not found", host::kFileNotFound, ""},
  };
  for (const OpenCase& c : opens) {
    const std::optional<Refusal> refusal = RefusalOfItsOpen(user_file, c.opened);
    EXPECT_EQ(refusal, Told(c.told)) << c.what;
  }

  const host::FileFacts checked = File(kSysop);
  host::FileFacts another_id = checked;
  another_id.id = 132;
  host::FileFacts another_volume = checked;
  another_volume.volume = 2050;
  host::FileFacts fifo = File(kSysop, 0644, false);
  fifo.id = 132;
  host::FileFacts unchecked;
  const std::string swapped =
      "it names " + user_file +
      ", which was put in another file's place as the undo began: " + "nothing was put back";
  const struct Case {
    const char* what;
    host::FileFacts checked;
    host::FileFacts opened;
    std::string told;
  } cases[] = {
      {"the same file", checked, checked, ""},
      {"the same file, its owner and mode since changed", checked, File(kNobody, 0640), ""},
      {"another file in its place", checked, another_id, swapped},
      {"a file of the same number on another volume", checked, another_volume, swapped},
      {"a file there only once the check was done", unchecked, checked, swapped},
      {"a FIFO in its place", checked, fifo,
       "it names " + user_file + ", not a user file (user.lst): nothing was put back"},
  };
  for (const Case& c : cases) {
    const std::optional<Refusal> refusal = RefusalOfTheOpenUserFile(user_file, c.checked, c.opened);
    EXPECT_EQ(refusal, Told(c.told)) << c.what;
  }
}

// A journal without its last line may still be kept by its pass: refused while the pass holds
// its mark; once the mark is let go and the rest read, while the process it names may still
// run: on another machine (whose processes this one cannot see) or here. The system is asked
// each fact only once the rules before it held.
TEST(TrustRulesTest, AJournalWithoutItsEndIsUndoneOnlyOnceItsPassIsGone) {
  ReadJournal so_far;
  EXPECT_TRUE(MayBeKeptStill(so_far));
  so_far.ended = true;
  EXPECT_FALSE(MayBeKeptStill(so_far)) << "ended";
  so_far = {};
  so_far.damaged_line = 7;
  EXPECT_FALSE(MayBeKeptStill(so_far)) << "damaged";
  so_far = {};
  so_far.far_too_long = true;
  EXPECT_FALSE(MayBeKeptStill(so_far)) << "far too long";

  EXPECT_EQ(RefusalOfAMarkedJournal(true),
            Told("the pass that keeps this journal is still running", host::kLockViolation));
  EXPECT_EQ(RefusalOfAMarkedJournal(false), std::nullopt);

  constexpr std::uint64_t kUndos = 4100;
  constexpr std::uint64_t kRunning = 3900;
  constexpr std::uint64_t kGone = 3901;
  const std::string started = "2027-01-03T09:40:00Z";
  const std::string still_running = "the pass that keeps this journal is still running";
  enum Asked { kNothing, kMachine, kProcess, kRunningAsked };
  const struct Case {
    const char* what;
    bool ended;
    std::uint64_t process;
    std::string machine;
    std::string told;
    Asked asked;  // the last question asked
  } cases[] = {
      {"ended, its process running", true, kRunning, "vm", "", kNothing},
      {"an old journal, naming no process", false, 0, "", "", kNothing},
      {"its process gone", false, kGone, "vm", "", kRunningAsked},
      {"its process running", false, kRunning, "vm", still_running, kRunningAsked},
      {"its process number the undo's own", false, kUndos, "vm", "", kProcess},
      {"from another machine", false, kGone, "other",
       "the pass that keeps this journal ran on other (process 3901), and may still be running "
       "there; undo it there",
       kMachine},
      {"from a machine named to move the cursor", false, kRunning, "\033[2Jvm",
       "the pass that keeps this journal ran on \\033[2Jvm (process 3900), and may still be "
       "running there; undo it there",
       kMachine},
      {"from a machine of no name", false, kRunning, "",
       "the pass that keeps this journal ran on  (process 3900), and may still be running "
       "there; undo it there",
       kMachine},
  };
  for (const Case& c : cases) {
    ReadJournal journal;
    journal.ended = c.ended;
    journal.header.process = c.process;
    journal.header.machine = c.machine;
    journal.header.started = started;
    Asked asked = kNothing;
    const PassLookups ask{
        .machine_name =
            [&] {
              asked = kMachine;
              return std::string("vm");
            },
        .process_number =
            [&] {
              asked = kProcess;
              return kUndos;
            },
        .running =
            [&](std::uint64_t process, const std::string& since) {
              asked = kRunningAsked;
              EXPECT_EQ(since, started) << c.what;
              // The undo's own process runs too, as it asks.
              return process == kRunning || process == kUndos;
            },
    };
    const std::optional<Refusal> refusal = RefusalOfARunningPass(journal, ask);
    EXPECT_EQ(refusal, Told(c.told, host::kLockViolation)) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
  }
}

}  // namespace
}  // namespace userfile
