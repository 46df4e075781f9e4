#pragma once
// The walk over the user file and the point-granting pass built on it: every user whose chosen
// letter flag is set gets `Points` file points, each record shown on the status panel while it
// is handled.

#include <cstdint>
#include <string_view>

#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "userfile/status_panel.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace userfile {

/// What a walk does with each record it reads.
class RecordStep {
 public:
  /// Shows `record`, just read, on the status panel, and says whether it is to be rewritten.
  virtual bool Show(const UserRecord& record) = 0;
  /// Changes `record`, re-read just before its rewrite.
  virtual void Change(UserRecord& record) = 0;

 protected:
  ~RecordStep() = default;
};

/// Where a walk over the user file ended: host::kOk after the last record or at a break that
/// came after a file operation, else the code of the file operation that failed. `where` is
/// the place of that operation, for the report.
struct PassOutcome {
  host::IoCode code = host::kOk;
  ending::Place where;
};

/// The records of the open `file` from where it stands to its end, each handed to `step`, the
/// ones it picks rewritten with its change, and a pause after each. Stops at the first failed
/// file operation.
PassOutcome WalkUserFile(UserFile& file, RecordStep& step);

/// The pass's step: a record whose flag `FlagText` is set gets the balance `Points`.
class PointsGrant final : public RecordStep {
 public:
  PointsGrant(std::string_view FlagText, std::int16_t Points);
  /// The status panel's heading and labels, before the first record.
  void ShowLabels() const;
  bool Show(const UserRecord& record) override;
  void Change(UserRecord& record) override { record.SetFilePoints(Points_); }
  /// False when `FlagText` names no letter flag: then nobody is granted anything.
  bool NamesAFlag() const { return FlagNumber_ != 0; }
  /// Each record shown is one more step of `progress` from here on.
  void FollowProgress(ProgressRow* progress) { progress_ = progress; }

 private:
  ProgressRow* progress_ = nullptr;
  std::string_view FlagText_;
  std::int16_t Points_;
  // 0 names no flag: then no byte is tested and no record is rewritten.
  int FlagNumber_;
};

/// Walks the user file `DataPath` + "user.lst", kept in `file`, and returns the exit status
/// after the last record, 0. A failed file or console operation ends the program with the
/// run-time error report, and a break ends it as a break does.
int GrantPoints(std::string_view DataPath, std::string_view FlagText, std::int16_t Points,
                host::File& file);

}  // namespace userfile
