#pragma once
// The undo of a pass (--undo JOURNAL): each balance the journal names put back where the board
// has not changed the record since, the rest kept and told.

#include <string>

#include "host/file.h"

namespace userfile {

/// The exit status of an undo that kept some records the board changed since the pass.
constexpr int kSomeKept = 1;

/// Reads the journal `journal_name` whole (refused with host::kInvalidFormat and the number of
/// its first line that does not read back, before any record is touched), opens the user file
/// it names, kept in `file`, and, for each record it names, under the same lock and re-read as
/// the pass, puts back the old balance where the record still holds the journal's name and the
/// balance the pass left; a record that holds its old balance already counts as put back. A
/// record the board changed since is kept and told on standard error. A last line on standard
/// output sums it up. Returns 0 when every balance is back, else kSomeKept; failures end the
/// program as a pass's do. With `preview` nothing is written: the user file is opened for
/// reading alone, and a line on standard output for each balance that would be put back
/// (the record's number, the name, the balance now and the one it would get) comes before
/// the summing-up line; the status is the undo's.
int UndoPass(const std::string& journal_name, host::File& file, bool preview = false);

}  // namespace userfile
