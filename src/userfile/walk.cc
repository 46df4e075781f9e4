// The walk over the user file's records: the frame around it, the lock waits, the rewrites.

#include "userfile/walk.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/process.h"
#include "userfile/status_panel.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace userfile {
namespace {

// A record another program holds locked is tried again every kLockRetryMs, for up to
// kLockWaitLimit: a board's node holds a record only while it updates it.
constexpr std::uint16_t kLockRetryMs = 10;
constexpr auto kLockWaitLimit = std::chrono::seconds(10);

host::IoResult ResultOf(host::IoResult result) {
  return result;
}
host::IoResult ResultOf(const RewriteOutcome& outcome) {
  return outcome.result;
}

// Runs `operation` until no other program's lock refuses it, or the limit has passed: then
// its outcome is the lock violation. The panel shows the record meanwhile, and a break is
// acted on at once.
template <typename Operation>
auto WaitingForLocks(Operation operation) {
  auto outcome = operation();
  if (ResultOf(outcome) != host::kLockViolation) return outcome;
  const auto give_up = host::Clock::now() + kLockWaitLimit;
  while (ResultOf(outcome) == host::kLockViolation && host::Clock::now() < give_up) {
    console::Pause(kLockRetryMs);
    outcome = operation();
  }
  return outcome;
}

// The places a walk stops at, as the report names them: a read, a rewrite, and a rewrite
// whose cut write could not be put back (unlike after a clean undo, the record may then hold
// part of the new bytes, so its report has a place of its own).
constexpr ending::Place kAtARead = ending::Place::Here();
constexpr ending::Place kAtARewrite = ending::Place::Here();
constexpr ending::Place kAtAFailedUndo = ending::Place::Here();

// Whether the walk stops after a file operation with `result`: it failed, or a break came.
// The outcome then names the operation's place.
bool Stops(host::IoResult result, ending::Place where, WalkOutcome& outcome) {
  if (result.ok() && !host::BreakRequested()) return false;
  outcome.result = result;
  outcome.where = where;
  return true;
}

// What a failed rewrite of record `n` is told as, beside the report, where its result alone
// would not say it: "" for the result's own words.
std::string WhyTheRewriteFailed(host::IoResult result, bool undo_failed, std::int64_t n) {
  const std::string record = "record " + std::to_string(n) + " (counted from 0)";
  if (undo_failed) {
    std::string reason = result.SystemWords();
    if (reason.empty()) reason = "a write failed";
    return reason + "; a cut write of " + record +
           " could not be put back, so it may hold part of the new bytes";
  }
  if (result == host::kShortWrite) {
    return "a write stored fewer bytes than given (a full disk, a quota or a size limit); " +
           record + " was put back as it was";
  }
  if (result == host::kLockViolation) {
    return record + " was held locked by another program for more than 10 s";
  }
  return {};
}

}  // namespace

WalkOutcome WalkRecords(UserFile& file, RecordStep& step, std::uint16_t pause_ms,
                        ProgressRow* progress) {
  // The record's number in the file, wide enough for any user file: it leads the rewrite back
  // to the record just read.
  std::int64_t record_index = -1;
  UserRecord record;
  WalkOutcome outcome;
  // The change of the record in hand, made once for the whole walk.
  const UserFile::RecordChange change = [&](UserRecord& r) { return step.Change(record_index, r); };

  for (;;) {
    bool ended = false;
    const auto read = [&] { return file.ReadRecord(record, ended); };
    if (Stops(WaitingForLocks(read), kAtARead, outcome)) return outcome;
    if (ended) return {};
    ++record_index;

    const bool picked = step.Consider(record_index, record);
    if (progress != nullptr) progress->Step();
    if (picked) {
      // Re-read just before writing, so bytes the board changed meanwhile are kept.
      const auto rewrite = [&] { return file.RewriteRecord(record_index, change, record); };
      const RewriteOutcome rewritten = WaitingForLocks(rewrite);
      const host::IoResult result = rewritten.result;
      if (Stops(result, rewritten.undo_failed ? kAtAFailedUndo : kAtARewrite, outcome)) {
        if (!rewritten.file.empty()) {
          // Told in the system's words: the journal's file has no records to name.
          outcome.file = rewritten.file;
          outcome.reason = result.SystemWords();
        } else if (!result.ok()) {
          outcome.reason = WhyTheRewriteFailed(result, rewritten.undo_failed, record_index);
        }
        return outcome;
      }
    }
    if (pause_ms > 0) console::Pause(pause_ms);
  }
}

WalkOptions UnwatchedWalk(ending::Unit unit, host::FileAccess access) {
  WalkOptions options;
  options.unit = unit;
  options.access = access;
  options.pause_ms = 0;
  options.progress = false;
  options.read_ahead = true;
  return options;
}

namespace {

// The whole walk, which RunWalk runs and lets its step finish however it ends.
void WalkTheFile(const std::string& name, host::File& file, WalkStep& step,
                 const WalkOptions& options) {
  UserFile users(file);
  users.Bind(name, options.opened);
  const host::IoResult opened = users.Open(options.access);
  std::string reason;
  if (opened == host::kFileNotFound && options.not_found_hint) {
    if (const std::string hint = options.not_found_hint(); !hint.empty()) {
      reason = opened.SystemWords();
      if (reason.empty()) reason = "not found";
      reason.append(hint);
    }
  }
  ending::CheckIo(opened, options.unit, name, reason);
  if (options.read_ahead) users.ReadAhead();
  step.Opened(name, file.Facts());

  // A long walk shows how far it has got; a file whose size cannot be had shows nothing.
  std::int64_t records = 0;
  if (!options.progress || users.CountRecords(records) != host::kOk) records = 0;
  ProgressRow progress(records, [&users] {
    std::int64_t now = 0;
    return users.CountRecords(now) == host::kOk ? now : 0;
  });
  const WalkOutcome outcome = WalkRecords(users, step, options.pause_ms, &progress);
  ending::CheckIo(outcome.result, options.unit, outcome.file.empty() ? name : outcome.file,
                  outcome.reason, outcome.where);
  // A walk that rewrites is on the disk before anything says it is done: the journal's last
  // line, the undo's summing-up line, the exit status. Once a walk, not once a record: the
  // journal's line of each record is on the disk before its rewrite already.
  if (options.access == host::FileAccess::kReadWrite) {
    ending::CheckIo(users.Sync(), options.unit, name);
  }
  // The final screen is the panel alone, the cursor below it.
  progress.Erase();
  step.Done();
  ending::CheckIo(users.Close(), options.unit, name);
}

}  // namespace

void RunWalk(const std::string& name, host::File& file, WalkStep& step,
             const WalkOptions& options) {
  try {
    WalkTheFile(name, file, step, options);
  } catch (...) {
    // Whatever ends the walk, also an exception nothing foresaw, the step puts down how.
    step.Finished(ending::StatusOfTheException());
    throw;
  }
  step.Finished(0);
}

}  // namespace userfile
