// The undo's rules of trust, on the facts the undo gathered.

#include "userfile/journal_trust.h"

#include <functional>
#include <optional>
#include <string>

#include "console/escaped.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"
#include "userfile/journal.h"
#include "userfile/pass_rule.h"

namespace userfile {
namespace {

constexpr char kStillRunning[] = "the pass that keeps this journal is still running";

std::string Octal(unsigned mode) {
  std::string digits;
  for (int shift = 9; shift >= 0; shift -= 3) {
    digits += static_cast<char>('0' + ((mode >> shift) & 7));
  }
  return digits;
}

// The refusal of a journal for which nothing was put back, `why` told.
Refusal NothingPutBack(host::IoCode code, const std::string& why) {
  return {code, why + kNothingPutBack};
}

// "it names USER_FILE" for the words of a refusal: the name as the journal gives it, escaped.
std::string ItNames(const std::string& user_file) {
  return "it names " + console::Escaped(user_file);
}

Refusal NotAUserFile(const std::string& user_file) {
  return NothingPutBack(host::kAccessDenied,
                        ItNames(user_file) + ", not a user file (" + UserFileName("") + ")");
}

// "it belongs to OWNER", the owner's name escaped: an account's name is anybody's choosing.
std::string ItBelongsTo(unsigned owner, const AccountNamer& name_of) {
  return "it belongs to " + console::Escaped(name_of(owner));
}

}  // namespace

std::optional<Refusal> RefusalOfTheJournalsOpen(host::IoResult opened) {
  // Its maker could aim the undo at a journal of this account's that it may not even read, of
  // another board.
  if (opened == host::kAccessDenied && opened.OwnWords() == host::kOthersLinkOnTheWay) {
    return NothingPutBack(host::kAccessDenied,
                          std::string(host::kOthersLinkOnTheWay) + "; name the journal itself");
  }
  return std::nullopt;
}

bool IsOwnJournal(const host::FileFacts& journal, std::optional<unsigned> account) {
  return !account || journal.owner == *account;
}

std::optional<Refusal> RefusalOfItsMode(const host::FileFacts& journal, bool files_have_owners) {
  // A journal tells the undo where to write: only its writer's word is taken, as a careful
  // tool takes only its owner's key file. Another account that could have changed it could
  // aim the undo at any file.
  if (files_have_owners && (journal.mode & 022U) != 0) {
    return NothingPutBack(host::kAccessDenied,
                          "other accounts may write it (mode " + Octal(journal.mode) + ")");
  }
  return std::nullopt;
}

std::optional<Refusal> RefusalOfItsKind(const host::FileFacts& journal,
                                        std::optional<unsigned> account,
                                        const AccountNamer& name_of) {
  // Another account's pipe gives its header when its writer pleases, or never: waiting for it
  // would hold the undo before anything could be decided. A pass writes a file.
  if (!IsOwnJournal(journal, account) && !journal.regular) {
    return NothingPutBack(host::kAccessDenied, ItBelongsTo(journal.owner, name_of) +
                                                   ", and is not a file: no pass wrote it");
  }
  return std::nullopt;
}

std::optional<Refusal> RefusalOfItsUserFileName(const std::string& user_file,
                                                const host::FileFacts& named,
                                                const std::function<std::string()>& followed) {
  // The undo writes into a user file named by its full path and nothing else.
  const std::string user_lst = UserFileName("");
  const bool user_files_name =
      host::LastPartOf(user_file) == user_lst && host::LastPartOf(followed()) == user_lst;
  if (!user_files_name || (named.exists && !named.regular)) return NotAUserFile(user_file);
  // A name from the current folder would be another board's user file from another folder.
  if (!host::IsFullPath(user_file)) {
    return NothingPutBack(host::kAccessDenied,
                          ItNames(user_file) + ", not a user file's full path");
  }
  return std::nullopt;
}

std::optional<Refusal> RefusalOfItsOpen(const std::string& user_file, host::IoResult opened) {
  if (opened == host::kAccessDenied && opened.OwnWords() == host::kLinkOnTheWay) {
    return NothingPutBack(host::kAccessDenied, ItNames(user_file) + ", and " + host::kLinkOnTheWay);
  }
  return std::nullopt;
}

std::optional<Refusal> RefusalOfTheOpenUserFile(const std::string& user_file,
                                                const host::FileFacts& checked,
                                                const host::FileFacts& opened) {
  // The undo decides on the file it then writes, whatever its name stands for by then.
  if (!opened.regular) return NotAUserFile(user_file);
  if (!checked.exists || opened.volume != checked.volume || opened.id != checked.id) {
    return NothingPutBack(
        host::kAccessDenied,
        ItNames(user_file) + ", which was put in another file's place as the undo began");
  }
  return std::nullopt;
}

std::optional<Refusal> RefusalOfItsWriter(const host::FileFacts& journal,
                                          std::optional<unsigned> account,
                                          const host::FileFacts& user_file,
                                          const AccountNamer& name_of) {
  // Another account's journal is the word of the board's account, the owner of the user file
  // it names, or of nobody's: the superuser may take back a pass the board's account ran.
  if (IsOwnJournal(journal, account) || user_file.owner == journal.owner) return std::nullopt;
  return NothingPutBack(host::kAccessDenied,
                        ItBelongsTo(journal.owner, name_of) +
                            ", neither this account nor the owner of the user file it names");
}

bool MayBeKeptStill(const ReadJournal& so_far) {
  // One with its last line belongs to no running pass, whoever holds it locked (a reader may).
  return !so_far.ended && so_far.damaged_line == 0 && !so_far.far_too_long;
}

std::optional<Refusal> RefusalOfAMarkedJournal(bool held_elsewhere) {
  if (held_elsewhere) return Refusal{host::kLockViolation, kStillRunning};
  return std::nullopt;
}

std::optional<Refusal> RefusalOfARunningPass(const ReadJournal& journal, const PassLookups& ask) {
  const JournalHeader& header = journal.header;
  if (journal.ended || header.process == 0) return std::nullopt;
  if (header.machine != ask.machine_name()) {
    return Refusal{host::kLockViolation, "the pass that keeps this journal ran on " +
                                             console::Escaped(header.machine) + " (process " +
                                             std::to_string(header.process) +
                                             "), and may still be running there; undo it there"};
  }
  // A process of that number started after the pass is another, which took its number.
  if (header.process != ask.process_number() && ask.running(header.process, header.started)) {
    return Refusal{host::kLockViolation, kStillRunning};
  }
  return std::nullopt;
}

}  // namespace userfile
