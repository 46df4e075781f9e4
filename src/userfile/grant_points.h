#pragma once
// The point-granting pass, a step of the walk over the user file: every user whose chosen
// letter flag is set gets `points` file points, each record shown on the status panel while
// it is handled.

#include <cstdint>
#include <string>
#include <string_view>

#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "userfile/journal.h"
#include "userfile/pass_rule.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"
#include "userfile/walk.h"

namespace userfile {

/// The pass's step: a record whose flag `flag_text` is set gets the balance `points`.
class PointsGrant final : public WalkStep {
 public:
  PointsGrant(std::string_view flag_text, std::int16_t points);
  /// Keeps a journal in `journal_name`, a new file: each record's line goes there before the
  /// record is rewritten, and a line that cannot be written stops the pass before that record.
  void KeepJournal(std::string journal_name);
  /// The status panel's heading and labels, before the first record.
  void ShowLabels() const;
  /// Makes the journal, where one is kept, once the user file `name` is open and sound: a pass
  /// refused before it (no such file, a folder, a device, read-only) makes none.
  void Opened(const std::string& name, const host::FileFacts& opened) override;
  bool Consider(std::int64_t n, const UserRecord& record) override;
  RecordChangeResult Change(std::int64_t n, UserRecord& record) override;
  /// Tells a flag that names no flag, where nobody sees the screen.
  void Done() override;
  /// The journal's last line, for a pass that ends with `status`; nothing without a journal.
  /// Nothing in it can end the program: its failure is given.
  [[nodiscard]] host::IoResult End(int status);
  /// However the pass ends, its journal says so in its last line. After a good pass (`status`
  /// 0), where it cannot be written, the promise that the pass can be taken back as a whole is
  /// not kept, and the program ends with the failure, told as the journal's; the records stay
  /// rewritten. On a terminal the journal's told line follows either way. After a failure or a
  /// break, before the report: the pass fails already, and a journal that cannot say so adds
  /// nothing to the failure; on a terminal the journal's told line follows where it holds a
  /// record (see TellTheJournal).
  void Finished(int status) override;
  /// The told line that names the journal, what it holds and the command that undoes the pass:
  /// "the journal NAME holds 3 records; talquil --undo NAME takes the pass back", the name
  /// shown escaped, and in the command written so that a shell takes it as the very name.
  std::string JournalNote() const;
  /// False when `flag_text` names no letter flag: then nobody is granted anything.
  bool NamesAFlag() const { return rule_.NamesAFlag(); }

 private:
  // Ends the program with `result`, a failure of the journal's, told with its name: what the
  // journal could not do, why, and `after`, what became of the records.
  void JournalFailed(host::IoResult result, std::string_view after,
                     ending::Place where = ending::Place::Here()) const;
  // On a terminal, tells the journal's told line at every ending, a break too, for a pass
  // that kept a journal; nothing in it can end the program. From cron nothing: the journal's
  // name stands in the crontab line, and a good pass stays quiet.
  void TellTheJournal() const;
  PassRule rule_;
  JournalWriter journal_;
  std::string journal_name_;
};

/// What to tell of the journal `journal_name`, which is there already, after its name: that it
/// is there, with how many records it holds and the time of its pass where it is a journal
/// this program reads back, that nothing was changed, and to give the journal a new name.
/// Reads only a file of data, and no more of it than a journal's reader holds.
std::string JournalThereAlready(const std::string& journal_name);

/// Walks the user file of `request`'s data path ("user.lst" after it), kept in `file`, and
/// returns the exit status after the last record, 0. A failed file or console operation ends
/// the program with the run-time error report, and a break ends it as a break does. With a
/// journal named, the pass keeps that journal, a new file (one that exists is refused with
/// host::kFileExists before any record is touched), whose last line says how the pass ended.
int GrantPoints(const PassRequest& request, host::File& file);

}  // namespace userfile
