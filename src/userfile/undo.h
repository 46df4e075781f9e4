#pragma once
// The undo of a pass (--undo JOURNAL): each balance the journal names put back where the board
// has not changed the record since, the rest kept and told.

#include <string>

#include "host/file.h"

namespace userfile {

/// The exit status of an undo that kept some records the board changed since the pass.
constexpr int kSomeKept = 1;

/// Reads the journal `journal_name` a line at a time and trusts it only where no other account
/// could have written it: no write bit for its group or others, and its owner this account or
/// the owner of the user file it names (a journal of another account's is read no further
/// than its header until the open user file says so). The user file must be a regular file
/// named `user.lst` by its full path, opened through no symbolic link into `file`, and the
/// file the checks saw; the undo writes that open file. A journal without its last line is
/// trusted only once its pass is known to have ended: the mark the pass holds let go, and the
/// process the journal names gone from this machine. Each refusal comes before a record is
/// read: host::kAccessDenied, host::kLockViolation, or host::kInvalidFormat with the number of
/// its first line that does not read back. The undo then names the user file on standard
/// output, and, for each record the journal names, under the same lock and re-read as the
/// pass, puts back the old balance where the record still holds the journal's name and the
/// balance the pass left, listing it; so too where the balance's two bytes stand in two
/// sectors of the disk and it holds one byte of the old balance and one of the pass's (a
/// rewrite a crash wrote half of), counted apart. A record that holds its old balance already, or
/// whose balance the pass did not change, is counted apart; a record the board changed since is
/// kept and told on standard error. A last line on standard output sums it up, at any ending
/// too. Returns 0 when every balance is back, else kSomeKept; failures end the program as a
/// pass's do. With `preview` nothing is written: the user file is opened for reading alone,
/// and the lines and counts are those the undo would give; the status is the undo's.
int UndoPass(const std::string& journal_name, host::HostFile& file, bool preview = false);

}  // namespace userfile
