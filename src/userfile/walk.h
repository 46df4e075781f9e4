#pragma once
// The walk over the user file's records, which every operation on them shares: the file
// opened, its records counted for the progress row, each record read and handed to a step
// that says whether to rewrite it and how, the locked rewrite, and the file closed. The pass
// that grants points, the preview and the undo are steps.

#include <cstdint>
#include <functional>
#include <string>

#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace userfile {

class ProgressRow;

/// What a walk does with each record it reads: the per-record part of a step.
class RecordStep {
 public:
  /// Record `n` (counted from 0), just read: shows it where it is shown, and says whether it is
  /// to be rewritten.
  virtual bool Consider(std::int64_t n, const UserRecord& record) = 0;
  /// Changes record `n`, re-read just before its rewrite under the record's lock; see
  /// UserFile::RecordChange for what it returns.
  virtual RecordChangeResult Change(std::int64_t n, UserRecord& record) = 0;

 protected:
  ~RecordStep() = default;
};

/// A step of a whole walk (RunWalk): its records, and its life around them.
class WalkStep : public RecordStep {
 public:
  /// The user file `name`, as it was opened, is open and sound, before the first record;
  /// `opened` is what the open file is.
  virtual void Opened(const std::string& name, const host::FileFacts& opened) {
    (void)name;
    (void)opened;
  }
  /// After the last record, before the file is closed.
  virtual void Done() {}
  /// Once at every ending of the walk, the one place for what must be put down however it
  /// ends (a journal's last line, the lines held for standard output). With 0 after a good
  /// walk, once the file is closed: it may still end the program. With `status`, a failure's
  /// or a break's, as the ending passes the walk, before Done or after it, before the report:
  /// nothing in it may end the program then.
  virtual void Finished(int status) { (void)status; }

 protected:
  ~WalkStep() = default;
};

/// Where a walk over the records ended: a result of host::kOk after the last record or at a
/// break that came after a file operation, else the failure of the file operation that failed.
/// `where` is the place of that operation, for the report. A failure is told with `file`, the
/// name of the file it was about where that is not the user file (a journal), and `reason`
/// where its result alone would not say it (which record).
struct WalkOutcome {
  host::IoResult result;
  ending::Place where;
  std::string file;
  std::string reason;
};

/// The records of the open `file` from where it stands to its end, each handed to `step`, the
/// ones it picks rewritten with its change, and a pause of `pause_ms` after each (0: none),
/// `progress` (where there is one) told of each once it is considered. A record another
/// program holds locked is waited for, up to 10 s. Stops at the first failed file operation.
WalkOutcome WalkRecords(UserFile& file, RecordStep& step, std::uint16_t pause_ms,
                        ProgressRow* progress = nullptr);

/// How a whole walk is run.
struct WalkOptions {
  /// The unit the report names when a file operation fails.
  ending::Unit unit = ending::Unit::kGrantPoints;
  /// The user file opened for reading and writing, or for reading alone (a preview).
  host::FileAccess access = host::FileAccess::kReadWrite;
  /// The pause after each record, so that a person can follow the panel.
  std::uint16_t pause_ms = 10;
  /// Whether a long walk shows its progress on row 16.
  bool progress = true;
  /// Whether records are read a block at a time, for a walk nobody watches.
  bool read_ahead = false;
  /// Whether the file is open already, with `access`, as its caller checked it: then the walk
  /// writes into that file, never one it opens by its name again.
  bool opened = false;
  /// What to say after the system's words when no user file is found, where the caller knows
  /// more (" (is the data path /srv/board/data/ ?)"); asked only then, "" for nothing.
  std::function<std::string()> not_found_hint;
};

/// The options of a walk nobody watches (a preview, an undo): no pause, no progress row, the
/// records read a block at a time; failures named as `unit`'s.
WalkOptions UnwatchedWalk(ending::Unit unit, host::FileAccess access);

/// The whole walk over the user file `name`, kept in `file`: opened, walked with `step`,
/// closed, and the step finished (WalkStep::Finished) however it ends. A failed file operation
/// ends the program with the run-time error report naming `options.unit`, and a break ends it
/// as a break does.
void RunWalk(const std::string& name, host::File& file, WalkStep& step, const WalkOptions& options);

}  // namespace userfile
