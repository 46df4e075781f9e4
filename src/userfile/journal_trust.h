#pragma once
// The undo's rules of trust: whether it may go on, decided from what the system says of the
// journal, of the user file the journal names and of the pass that kept it. The undo asks the
// system; these rules take its answers as they are and give back the refusal, with its code
// and its words, or nothing where the undo goes on. A fact needed only once an earlier one
// holds comes through a callable, asked only then, or the rules come in steps the undo takes
// in turn: the undo looks up no more than its rules need.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/codes.h"
#include "host/file.h"
#include "userfile/journal.h"

namespace userfile {

/// What ends the words of each refusal of a journal for which nothing was put back.
inline constexpr char kNothingPutBack[] = ": nothing was put back";

/// The end of the undo before anything is put back: the code it ends with, and the words told
/// after the journal's name ("talquil: JOURNAL: WORDS").
struct Refusal {
  host::IoCode code = host::kAccessDenied;
  std::string words;
  friend bool operator==(const Refusal&, const Refusal&) = default;
};

/// The name an account goes by (host::AccountName), asked only for the words of a refusal.
using AccountNamer = std::function<std::string(unsigned account)>;

/// The open of the journal through no other account's symbolic link, `opened` its result:
/// refused (host::kAccessDenied) where such a link stood on its way. Any other failure of the
/// open is not a matter of trust, and is the caller's to report.
std::optional<Refusal> RefusalOfTheJournalsOpen(host::IoResult opened);

/// Whether the open journal `journal` is the word of `account`, the account that runs the
/// undo. `account` is nothing where the system gives files no owners: then every journal is.
bool IsOwnJournal(const host::FileFacts& journal, std::optional<unsigned> account);

/// The open journal `journal`, before a byte of it is read, where files have owners
/// (`files_have_owners`): refused (host::kAccessDenied) where its mode lets its group or others
/// write it.
std::optional<Refusal> RefusalOfItsMode(const host::FileFacts& journal, bool files_have_owners);

/// The open journal `journal`, before a byte of it is read: another account's is refused
/// (host::kAccessDenied) where it is not a file. `account` as for IsOwnJournal.
std::optional<Refusal> RefusalOfItsKind(const host::FileFacts& journal,
                                        std::optional<unsigned> account,
                                        const AccountNamer& name_of);

/// The user file a journal's header names, `user_file`, before it is opened, `named` being
/// what that name stands for now: refused (host::kAccessDenied) unless its last part, and the
/// last part of the name its links lead to (`followed`, asked only when the first is right),
/// are a user file's name, it is a file of data where it exists, and it is a full path.
std::optional<Refusal> RefusalOfItsUserFileName(const std::string& user_file,
                                                const host::FileFacts& named,
                                                const std::function<std::string()>& followed);

/// The open of `user_file` through no symbolic link, `opened` its result: refused
/// (host::kAccessDenied) where a link stood on its way. Any other failure of the open is not a
/// matter of trust, and is the caller's to report.
std::optional<Refusal> RefusalOfItsOpen(const std::string& user_file, host::IoResult opened);

/// The user file `user_file`, open, `opened` what the open file is: refused
/// (host::kAccessDenied) unless it is a file of data and the very file its name stood for as
/// it was checked (`checked`, which must have existed).
std::optional<Refusal> RefusalOfTheOpenUserFile(const std::string& user_file,
                                                const host::FileFacts& checked,
                                                const host::FileFacts& opened);

/// Whose word the journal `journal` is, once the user file it names is open (`user_file`):
/// another account's journal is refused (host::kAccessDenied) unless that account owns the
/// user file too. `account` as for IsOwnJournal.
std::optional<Refusal> RefusalOfItsWriter(const host::FileFacts& journal,
                                          std::optional<unsigned> account,
                                          const host::FileFacts& user_file,
                                          const AccountNamer& name_of);

/// Whether the journal read so far (`so_far`) may belong to a pass still running: it lacks its
/// last line, and no damage or length refuses it already. Only such a journal is asked about
/// its pass.
bool MayBeKeptStill(const ReadJournal& so_far);

/// A journal whose pass may still keep it, `held_elsewhere` whether another holds the mark a
/// running pass holds: refused then (host::kLockViolation).
std::optional<Refusal> RefusalOfAMarkedJournal(bool held_elsewhere);

/// What the system says of the pass a journal names, each asked only as the rules come to it.
struct PassLookups {
  /// This machine's name (host::MachineName).
  std::function<std::string()> machine_name;
  /// The undo's own process number (host::ProcessNumber).
  std::function<std::uint64_t()> process_number;
  /// Whether process `process` runs, and is no later one than the pass started at `started`
  /// (host::ProcessRunning).
  std::function<bool(std::uint64_t process, const std::string& started)> running;
};

/// The journal `journal`, read to its end once its mark was let go: refused
/// (host::kLockViolation) where it still lacks its last line and names a process that may
/// still be keeping it: one on another machine, or one running here that is not the undo's
/// own. A journal that names no process is judged by its mark alone.
std::optional<Refusal> RefusalOfARunningPass(const ReadJournal& journal, const PassLookups& ask);

}  // namespace userfile
