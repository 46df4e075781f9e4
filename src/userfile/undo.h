#pragma once
// The undo of a pass (--undo JOURNAL): each balance the journal names put back where the board
// has not changed the record since, the rest kept and told.

#include <string>

#include "host/file.h"

namespace userfile {

/// The exit status of an undo that kept some records the board changed since the pass.
constexpr int kSomeKept = 1;

/// Reads the journal `journal_name` a line at a time, trusting it only where no other account
/// could have written it and no pass still writes it (refused before the user file is opened:
/// host::kAccessDenied, host::kLockViolation, or host::kInvalidFormat with the number of its
/// first line that does not read back), and a user file named `user.lst` alone. It then opens
/// that user file, kept in `file`, names it on standard output, and, for each record the
/// journal names, under the same lock and re-read as the pass, puts back the old balance where
/// the record still holds the journal's name and the balance the pass left, listing it. A
/// record that holds its old balance already, or whose balance the pass did not change, is
/// counted apart; a record the board changed since is kept and told on standard error. A last
/// line on standard output sums it up, at any ending too. Returns 0 when every balance is
/// back, else kSomeKept; failures end the program as a pass's do. With `preview` nothing is
/// written: the user file is opened for reading alone, and the lines and counts are those
/// the undo would give; the status is the undo's.
int UndoPass(const std::string& journal_name, host::File& file, bool preview = false);

}  // namespace userfile
