#include "userfile/grant_points.h"

#include <chrono>
#include <string>

#include "console/console.h"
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

// Each check names the place of the call it follows.
void Check(host::IoCode code, int line = __builtin_LINE()) {
  ending::CheckIo(code, ending::Unit::kGrantPoints, line);
}

// Whether the walk stops after a file operation with `code`: it failed, or a break came. The
// outcome then names the operation's line.
bool Stops(host::IoCode code, PassOutcome& outcome, int line = __builtin_LINE()) {
  outcome = {code, line};
  return code != host::kOk || host::BreakRequested();
}

}  // namespace

PassOutcome WalkUserFile(UserFile& file, std::string_view FlagText, std::int16_t Points) {
  // The record's number in the file, wide enough for any user file: it leads the rewrite back
  // to the record just read.
  std::int64_t RecordIndex = -1;
  // 0 names no flag: then no byte is tested and no record is rewritten.
  const int FlagNumber = FlagNumberOf(FlagText);
  UserRecord record;
  PassOutcome outcome;

  for (;;) {
    bool ended = false;
    const auto read = [&] { return file.ReadRecord(record, ended); };
    if (Stops(WaitingForLocks(read), outcome)) return outcome;
    if (ended) return {};
    ++RecordIndex;

    const bool flag_set = FlagNumber != 0 && record.FlagSet(FlagNumber);
    ShowRecord(record, flag_set, Points);
    if (flag_set) {
      // Re-read just before writing, so bytes the board changed meanwhile are kept.
      bool undo_failed = false;
      const auto rewrite = [&] {
        return file.RewriteRecord(RecordIndex, Points, record, undo_failed);
      };
      const host::IoCode code = WaitingForLocks(rewrite);
      // A cut write that could not be put back has a report of its own place: unlike after a
      // clean undo, the record may hold part of the new bytes.
      if (undo_failed && Stops(code, outcome)) return outcome;
      if (Stops(code, outcome)) return outcome;
    }
    console::Pause(kPauseMs);
  }
}

int GrantPoints(std::string_view DataPath, std::string_view FlagText, std::int16_t Points,
                host::File& file) {
  ShowPanel(FlagText, Points);

  UserFile users(file);
  users.Bind(std::string(DataPath) + "user.lst");
  Check(users.Open());

  const PassOutcome outcome = WalkUserFile(users, FlagText, Points);
  Check(outcome.code, outcome.line);

  Check(users.Close());
  return 0;
}

}  // namespace userfile
