// The walk over the user file, and the point-granting pass that is its step.

#include "userfile/grant_points.h"

#include <chrono>
#include <string>

#include "console/console.h"
#include "console/escaped.h"
#include "ending/ending.h"
#include "host/process.h"
#include "userfile/status_panel.h"
#include "userfile/user_record.h"

namespace userfile {
namespace {

/// The pause after every record.
constexpr std::uint16_t kPauseMs = 10;

// A record another program holds locked is tried again every kLockRetryMs, for up to
// kLockWaitLimit: a board's node holds a record only while it updates it.
constexpr std::uint16_t kLockRetryMs = 10;
constexpr auto kLockWaitLimit = std::chrono::seconds(10);

// Runs `operation` until no other program's lock refuses it, or the limit has passed: then
// its code is the lock violation. The panel shows the record meanwhile, and a break is acted
// on at once.
template <typename Operation>
host::IoCode WaitingForLocks(Operation operation) {
  host::IoCode code = operation();
  if (code != host::kLockViolation) return code;
  const auto give_up = host::Clock::now() + kLockWaitLimit;
  while (code == host::kLockViolation && host::Clock::now() < give_up) {
    console::Pause(kLockRetryMs);
    code = operation();
  }
  return code;
}

constexpr ending::Unit kUnit = ending::Unit::kGrantPoints;

// Whether the walk stops after a file operation with `code`: it failed, or a break came. The
// outcome then names the operation's place.
bool Stops(host::IoCode code, PassOutcome& outcome, ending::Place where = ending::Place::Here()) {
  outcome = {code, where};
  return code != host::kOk || host::BreakRequested();
}

// What a failed rewrite of record `n` is told as, headless, beside the report.
void ExplainRewriteFailure(host::IoCode code, bool undo_failed, std::int64_t n) {
  const std::string record = "record " + std::to_string(n) + " (counted from 0)";
  if (undo_failed) {
    std::string reason = host::RefusalMessage();
    if (reason.empty()) reason = "a write failed";
    ending::BecauseOf(reason + "; a cut write of " + record +
                      " could not be put back, so it may hold part of the new bytes");
  } else if (code == host::kShortWrite) {
    ending::BecauseOf(
        "a write stored fewer bytes than given (a full disk, a quota or a size "
        "limit); " +
        record + " was put back as it was");
  } else if (code == host::kLockViolation) {
    ending::BecauseOf(record + " was held locked by another program for more than 10 s");
  }
}

}  // namespace

PassOutcome WalkUserFile(UserFile& file, RecordStep& step) {
  // The record's number in the file, wide enough for any user file: it leads the rewrite back
  // to the record just read.
  std::int64_t RecordIndex = -1;
  UserRecord record;
  PassOutcome outcome;
  const UserFile::RecordChange change = [&step](UserRecord& r) { step.Change(r); };

  for (;;) {
    bool ended = false;
    const auto read = [&] { return file.ReadRecord(record, ended); };
    if (Stops(WaitingForLocks(read), outcome)) return outcome;
    if (ended) return {};
    ++RecordIndex;

    if (step.Show(record)) {
      // Re-read just before writing, so bytes the board changed meanwhile are kept.
      bool undo_failed = false;
      const auto rewrite = [&] {
        return file.RewriteRecord(RecordIndex, change, record, undo_failed);
      };
      const host::IoCode code = WaitingForLocks(rewrite);
      if (code != host::kOk) ExplainRewriteFailure(code, undo_failed, RecordIndex);
      // A cut write that could not be put back has a report of its own place: unlike after a
      // clean undo, the record may hold part of the new bytes.
      if (undo_failed && Stops(code, outcome)) return outcome;
      if (Stops(code, outcome)) return outcome;
    }
    console::Pause(kPauseMs);
  }
}

PointsGrant::PointsGrant(std::string_view FlagText, std::int16_t Points)
    : FlagText_(FlagText), Points_(Points), FlagNumber_(FlagNumberOf(FlagText)) {}

void PointsGrant::ShowLabels() const {
  std::string heading = "            Giving all users with flag ";
  heading.append(FlagText_).append(" ").append(std::to_string(Points_)).append(" filepoints");
  std::string flag_label(FlagText_);
  flag_label.append(" Flag?        : ");
  // The fourth label's "Ftps" is the program's own text, as operators know it: keep it.
  ShowPanel(heading, {"User Name      : ", flag_label, "User Old Fpts  : ", "User New Ftps  : "});
}

bool PointsGrant::Show(const UserRecord& record) {
  // Trailing blanks wipe what a longer value of the record before left on the panel: the 12
  // after a balance and the 6 after the points granted are the panel's own, as operators know
  // it (the 19 after a name stand with the panel's layout).
  constexpr std::string_view kAfterBalance = "            ";
  constexpr std::string_view kAfterPoints = "      ";
  static_assert(kAfterBalance.size() == 12 && kAfterPoints.size() == 6);
  const bool flag_set = FlagNumber_ != 0 && record.FlagSet(FlagNumber_);
  console::SetTextColor(console::kYellow);
  ShowValue(PanelRow::kFirst, record.Name(), BlanksAfterName(record.Name().size()));
  ShowValue(PanelRow::kThird, record.FilePoints(), kAfterBalance);
  ShowValue(PanelRow::kSecond, flag_set ? "Yes  " : "No   ", "");
  if (flag_set) {
    ShowValue(PanelRow::kFourth, Points_, kAfterPoints);
  } else {
    ShowValue(PanelRow::kFourth, record.FilePoints(), kAfterBalance);
  }
  if (progress_ != nullptr) progress_->Step();
  return flag_set;
}

int GrantPoints(std::string_view DataPath, std::string_view FlagText, std::int16_t Points,
                host::File& file) {
  PointsGrant grant(FlagText, Points);
  grant.ShowLabels();

  UserFile users(file);
  const std::string name = std::string(DataPath) + "user.lst";
  users.Bind(name);
  ending::AboutFile(name);
  ending::CheckIo(users.Open(), kUnit);

  // A long pass shows how far it has got; a file whose size cannot be had shows nothing.
  std::int64_t records = 0;
  if (users.CountRecords(records) != host::kOk) records = 0;
  ProgressRow progress(records, [&users] {
    std::int64_t now = 0;
    return users.CountRecords(now) == host::kOk ? now : 0;
  });
  grant.FollowProgress(&progress);

  const PassOutcome outcome = WalkUserFile(users, grant);
  ending::CheckIo(outcome.code, kUnit, outcome.where);
  // The final screen is the panel alone, the cursor below it.
  progress.Erase();
  // From cron a flag that names no flag would grant nothing night after night, unheard of.
  if (!grant.NamesAFlag()) {
    std::string line = "talquil: the flag \"";
    line.append(console::Escaped(FlagText))
        .append("\" names no letter flag (A to Z): nobody was granted any file points");
    console::TellWhenHeadless({line});
  }

  ending::CheckIo(users.Close(), kUnit);
  return 0;
}

}  // namespace userfile
