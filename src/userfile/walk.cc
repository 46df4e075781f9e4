// The walk over the user file's records: the frame around it, the lock waits, the rewrites.

#include "userfile/walk.h"

#include <chrono>
#include <string>

#include "console/console.h"
#include "console/escaped.h"
#include "host/process.h"
#include "userfile/status_panel.h"

namespace userfile {
namespace {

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

// The places a walk stops at, as the report names them: a read, a rewrite, and a rewrite
// whose cut write could not be put back (unlike after a clean undo, the record may then hold
// part of the new bytes, so its report has a place of its own).
constexpr ending::Place kAtARead = ending::Place::Here();
constexpr ending::Place kAtARewrite = ending::Place::Here();
constexpr ending::Place kAtAFailedUndo = ending::Place::Here();

// Whether the walk stops after a file operation with `code`: it failed, or a break came. The
// outcome then names the operation's place.
bool Stops(host::IoCode code, ending::Place where, WalkOutcome& outcome) {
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

// The commonest mistake: a data path given without its final separator, so that "user.lst"
// is glued to the folder's name. Where the path with it names a user file, the told line says
// so.
void HintAtTheSeparator(const std::string& data_path) {
  if (data_path.empty()) return;
  const char last = data_path.back();
  if (last == '/' || (!host::kPosixPaths && (last == '\\' || last == ':'))) return;
  const std::string meant = data_path + (host::kPosixPaths ? "/" : "\\");
  const host::FileFacts facts = host::InspectFile(meant + "user.lst");
  if (!facts.exists || facts.directory) return;
  std::string reason = host::RefusalMessage();
  if (reason.empty()) reason = "not found";
  ending::BecauseOf(reason + " (is the data path " + console::Escaped(meant) + " ?)");
}

}  // namespace

WalkOutcome WalkRecords(UserFile& file, RecordStep& step, std::uint16_t pause_ms) {
  // The record's number in the file, wide enough for any user file: it leads the rewrite back
  // to the record just read.
  std::int64_t record_index = -1;
  UserRecord record;
  WalkOutcome outcome;
  // The change of the record in hand, made once for the whole walk. A change that fails (a
  // journal that cannot be written) has told its own reason.
  bool change_failed = false;
  const UserFile::RecordChange change = [&step, &change_failed, &record_index](UserRecord& r) {
    const RecordChangeResult result = step.Change(record_index, r);
    change_failed = result.code != host::kOk;
    return result;
  };

  for (;;) {
    bool ended = false;
    const auto read = [&] { return file.ReadRecord(record, ended); };
    if (Stops(WaitingForLocks(read), kAtARead, outcome)) return outcome;
    if (ended) return {};
    ++record_index;

    if (step.Consider(record_index, record)) {
      // Re-read just before writing, so bytes the board changed meanwhile are kept.
      change_failed = false;
      bool undo_failed = false;
      const auto rewrite = [&] {
        return file.RewriteRecord(record_index, change, record, undo_failed);
      };
      const host::IoCode code = WaitingForLocks(rewrite);
      if (code != host::kOk && !change_failed) {
        ExplainRewriteFailure(code, undo_failed, record_index);
      }
      if (Stops(code, undo_failed ? kAtAFailedUndo : kAtARewrite, outcome)) return outcome;
    }
    if (pause_ms > 0) console::Pause(pause_ms);
  }
}

void RunWalk(const std::string& name, host::File& file, RecordStep& step,
             const WalkOptions& options) {
  UserFile users(file);
  users.Bind(name);
  ending::AboutFile(name);
  const host::IoCode opened = users.Open(options.access);
  if (opened == host::kFileNotFound) HintAtTheSeparator(options.data_path);
  ending::CheckIo(opened, options.unit);
  if (options.read_ahead) users.ReadAhead();

  // A long walk shows how far it has got; a file whose size cannot be had shows nothing.
  std::int64_t records = 0;
  if (!options.progress || users.CountRecords(records) != host::kOk) records = 0;
  ProgressRow progress(records, [&users] {
    std::int64_t now = 0;
    return users.CountRecords(now) == host::kOk ? now : 0;
  });
  struct Following final : RecordStep {
    Following(RecordStep& step, ProgressRow& progress) : step(step), progress(progress) {}
    bool Consider(std::int64_t n, const UserRecord& record) override {
      const bool rewrite = step.Consider(n, record);
      progress.Step();
      return rewrite;
    }
    RecordChangeResult Change(std::int64_t n, UserRecord& record) override {
      return step.Change(n, record);
    }
    RecordStep& step;
    ProgressRow& progress;
  } following(step, progress);

  const WalkOutcome outcome = WalkRecords(users, following, options.pause_ms);
  ending::CheckIo(outcome.code, options.unit, outcome.where);
  // The final screen is the panel alone, the cursor below it.
  progress.Erase();
  step.Done();
  ending::CheckIo(users.Close(), options.unit);
}

}  // namespace userfile
