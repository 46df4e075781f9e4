// The undo of a pass: the journal read back, and a step of the walk that puts balances back.

#include "userfile/undo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/process.h"
#include "userfile/journal.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"
#include "userfile/walk.h"

namespace userfile {
namespace {

constexpr ending::Unit kUnit = ending::Unit::kUndo;

// A journal holds a few lines a user: far less than this for any board.
constexpr std::size_t kLongestJournal = std::size_t{256} * 1024 * 1024;

// The journal's bytes; a failure ends the program with its report.
std::string ReadJournalFile(const std::string& name) {
  host::HostFile file;
  ending::CheckIo(file.Open(name, host::FileAccess::kRead), kUnit, name);
  if (file.IsDevice()) {
    ending::CheckIo({host::kAccessDenied, "a device or a socket, not a journal"}, kUnit, name);
  }
  std::string text;
  std::array<std::uint8_t, std::size_t{64} * 1024> block{};
  for (;;) {
    std::size_t got = 0;
    ending::CheckIo(file.Read(block, got), kUnit, name);
    if (got == 0) break;
    text.append(reinterpret_cast<const char*>(block.data()), got);
    if (text.size() > kLongestJournal) {
      ending::CheckIo({host::kInvalidFormat, "far longer than any journal of a pass"}, kUnit, name);
    }
  }
  ending::CheckIo(file.Close(), kUnit, name);
  return text;
}

// What the undo does with a journaled record as it finds it.
struct Verdict {
  enum Kind { kPutBack, kAlreadyBack, kKept } kind;
  std::string why;  // for kKept
};

Verdict Judge(const JournalEntry& entry, const UserRecord& record) {
  const std::int16_t balance = record.FilePoints();
  if (record.Name() != entry.name) {
    return {Verdict::kKept, "its name is now " + console::PlainTextOf(record.Name()) +
                                ", not the one the pass saw"};
  }
  // A pass killed between a record's journal line and its rewrite left it so.
  if (balance == entry.old_balance) return {Verdict::kAlreadyBack, {}};
  if (balance != entry.new_balance) {
    return {Verdict::kKept, "its balance is " + std::to_string(balance) + ", not the " +
                                std::to_string(entry.new_balance) + " the pass left"};
  }
  return {Verdict::kPutBack, {}};
}

class Undo final : public RecordStep {
 public:
  /// With `preview`, nothing is rewritten: each record is judged as it is read, and a line
  /// says what would be put back.
  Undo(const std::vector<JournalEntry>& entries, bool preview) : preview_(preview) {
    for (const JournalEntry& entry : entries) entries_.emplace(entry.record, Journaled{entry});
  }

  bool Consider(std::int64_t n, const UserRecord& record) override {
    const auto found = entries_.find(n);
    if (found == entries_.end()) return false;
    if (!preview_) return true;
    Journaled& journaled = found->second;
    journaled.seen = true;
    const JournalEntry& entry = journaled.entry;
    const Verdict verdict = Judge(entry, record);
    if (verdict.kind == Verdict::kKept) {
      Kept(entry, verdict.why);
      return false;
    }
    ++put_back_;
    lines_.append(std::to_string(n))
        .append("  ")
        .append(console::PlainTextOf(record.Name()))
        .append("  ")
        .append(std::to_string(record.FilePoints()))
        .append(" -> ")
        .append(std::to_string(entry.old_balance))
        .append(host::kPlainLineEnd);
    return false;
  }
  RecordChangeResult Change(std::int64_t n, UserRecord& record) override {
    Journaled& journaled = entries_.at(n);
    journaled.seen = true;
    const JournalEntry& entry = journaled.entry;
    const Verdict verdict = Judge(entry, record);
    if (verdict.kind == Verdict::kKept) {
      Kept(entry, verdict.why);
      return RecordChangeResult::LeftAsItIs();
    }
    ++put_back_;
    if (verdict.kind == Verdict::kAlreadyBack) return RecordChangeResult::LeftAsItIs();
    record.SetFilePoints(entry.old_balance);
    return {};
  }
  void Done() override {
    // Records the file no longer holds (it was cut since) cannot be put back.
    for (const auto& [n, journaled] : entries_) {
      if (!journaled.seen) Kept(journaled.entry, "the user file no longer holds it");
    }
    const bool one = entries_.size() == 1;
    lines_.append(std::to_string(put_back_)).append(" of ").append(std::to_string(entries_.size()));
    if (preview_) {
      lines_.append(one ? " balance would be put back" : " balances would be put back");
    } else {
      lines_.append(one ? " balance put back" : " balances put back");
    }
    if (kept_ > 0) lines_.append("; ").append(std::to_string(kept_)).append(" kept, changed since");
    if (preview_) lines_.append("; nothing was written");
    lines_.append(host::kPlainLineEnd);
    if (const host::IoResult result = host::WriteStandardOutput(lines_); !result.ok()) {
      ending::CheckIo(result, kUnit, "standard output", result.SystemWords());
    }
  }
  bool all_back() const { return kept_ == 0; }

 private:
  void Kept(const JournalEntry& entry, const std::string& why) {
    ++kept_;
    console::Tell("record " + std::to_string(entry.record) + " (" +
                  console::PlainTextOf(entry.name) + "): " + why + ": kept");
  }

  // Each journaled record, and whether the walk came to it.
  struct Journaled {
    JournalEntry entry;
    bool seen = false;
  };
  bool preview_;
  std::map<std::int64_t, Journaled> entries_;
  std::size_t put_back_ = 0;
  std::size_t kept_ = 0;
  // The lines for standard output, written at the end.
  std::string lines_;
};

}  // namespace

int UndoPass(const std::string& journal_name, host::File& file, bool preview) {
  const ReadJournal journal = ParseJournal(ReadJournalFile(journal_name));
  if (journal.damaged_line != 0) {
    ending::CheckIo(host::kInvalidFormat, kUnit, journal_name,
                    "line " + std::to_string(journal.damaged_line) +
                        " does not read back as a journal's line: nothing was put back");
  }
  Undo undo(journal.entries, preview);
  WalkOptions options;
  options.unit = kUnit;
  // A preview opens the user file for reading alone and takes no lock: nothing is written.
  if (preview) options.access = host::FileAccess::kRead;
  options.pause_ms = 0;
  options.progress = false;
  options.read_ahead = true;
  RunWalk(journal.header.user_file, file, undo, options);
  return undo.all_back() ? 0 : kSomeKept;
}

}  // namespace userfile
