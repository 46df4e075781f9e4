// The undo of a pass: the journal read back and trusted, and a step of the walk that puts
// balances back.

#include "userfile/undo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/escaped.h"
#include "console/told.h"
#include "ending/ending.h"
#include "host/accounts.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/process.h"
#include "userfile/balance_lines.h"
#include "userfile/journal.h"
#include "userfile/journal_trust.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"
#include "userfile/walk.h"

namespace userfile {
namespace {

constexpr ending::Unit kUnit = ending::Unit::kUndo;

// A journal holds a few lines a user: far less than this for any board.
constexpr std::size_t kLongestJournal = std::size_t{256} * 1024 * 1024;

constexpr char kFarTooLong[] = "far longer than any journal of a pass";

// Ends the program with `code` and the told line "JOURNAL: WHY: nothing was put back".
void Refuse(host::IoResult code, const std::string& journal, const std::string& why) {
  ending::CheckIo(code, kUnit, journal, why + kNothingPutBack);
}

// Ends the program with the refusal of the journal `journal`, where a rule of trust gave one:
// the report names the line that asked the rule.
void Obey(const std::optional<Refusal>& refusal, const std::string& journal,
          ending::Place where = ending::Place::Here()) {
  if (refusal) ending::CheckIo(refusal->code, kUnit, journal, refusal->words, where);
}

// Refuses a journal whose size says, before a byte of it is read, that no pass wrote it.
void CheckItsSize(host::HostFile& file, const std::string& name) {
  if (std::int64_t size = 0;
      file.Size(size).ok() && size > static_cast<std::int64_t>(kLongestJournal)) {
    ending::CheckIo({host::kInvalidFormat, kFarTooLong}, kUnit, name);
  }
}

// The journal `name`, open, read into its parser: the header alone, then the rest.
class JournalReading {
 public:
  JournalReading(host::HostFile& file, const std::string& name) : file_(file), name_(name) {}

  /// The header and not a byte more, a byte at a time: what follows it may be another
  /// account's word, not to be read before the user file it names says whose it is.
  void ReadTheHeader() {
    while (!parser_.HeaderRead()) {
      std::uint8_t byte = 0;
      if (Take({&byte, 1}) == 0) break;
    }
  }
  /// The rest, a block at a time, to the end the file has now; again after that, whatever
  /// was written meanwhile. A damaged journal is refused at its first bad line, without
  /// reading the rest.
  void ReadTheRest() {
    std::array<std::uint8_t, std::size_t{64} * 1024> block{};
    while (parser_.SoFar().damaged_line == 0 && !parser_.SoFar().far_too_long && Take(block) > 0) {
    }
  }
  const ReadJournal& so_far() const { return parser_.SoFar(); }
  /// Whether the whole header was read: all five of its lines at least.
  bool HeaderWhole() const { return parser_.Lines() >= 5; }
  /// The journal read, refused where a line of it does not read back.
  ReadJournal Finish() {
    ReadJournal journal = parser_.Finish();
    if (journal.far_too_long) ending::CheckIo({host::kInvalidFormat, kFarTooLong}, kUnit, name_);
    if (journal.damaged_line != 0) {
      Refuse(host::kInvalidFormat, name_,
             "line " + std::to_string(journal.damaged_line) +
                 " does not read back as a journal's line");
    }
    return journal;
  }

 private:
  // Reads into `into` and feeds what came; how many bytes came.
  std::size_t Take(std::span<std::uint8_t> into) {
    std::size_t got = 0;
    ending::CheckIo(file_.Read(into, got), kUnit, name_);
    total_ += got;
    if (total_ > kLongestJournal) {
      ending::CheckIo({host::kInvalidFormat, kFarTooLong}, kUnit, name_);
    }
    if (got > 0) (void)parser_.Feed({reinterpret_cast<const char*>(into.data()), got});
    return got;
  }

  host::HostFile& file_;
  const std::string& name_;
  JournalParser parser_;
  std::size_t total_ = 0;
};

// Refuses, before it is opened, a file that no pass would have made a journal of. What the
// name stands for now, for the open that follows.
host::FileFacts CheckItNamesAUserFile(const std::string& journal_name,
                                      const std::string& user_file) {
  const host::FileFacts facts = host::InspectFile(user_file);
  Obey(RefusalOfItsUserFileName(user_file, facts, [&] { return host::FollowLinks(user_file); }),
       journal_name);
  return facts;
}

// Opens the user file the journal names into `users`, through no symbolic link, and refuses
// it unless the open file is a user file and the one `checked` saw. What the open file is.
host::FileFacts OpenTheUserFile(const std::string& journal_name, const std::string& user_file,
                                const host::FileFacts& checked, host::HostFile& users,
                                host::FileAccess access) {
  const host::IoResult opened = users.OpenUnfollowed(user_file, access);
  Obey(RefusalOfItsOpen(user_file, opened), journal_name);
  ending::CheckIo(opened, kUnit, user_file);
  const host::FileFacts facts = users.Facts();
  Obey(RefusalOfTheOpenUserFile(user_file, checked, facts), journal_name);
  return facts;
}

// Refuses a journal whose pass may still be writing it: one without its last line is undone
// only once its pass is known to have ended, the mark it holds while it runs let go, and its
// process gone.
void CheckItsPassEnded(host::HostFile& file, JournalReading& reading, const std::string& name) {
  if (!MayBeKeptStill(reading.so_far())) return;
  Obey(RefusalOfAMarkedJournal(file.BeingWrittenElsewhere()), name);
  // The mark was let go after the pass's last write: whatever it wrote is there now.
  reading.ReadTheRest();
  const PassLookups ask{
      .machine_name = [] { return host::MachineName(); },
      .process_number = [] { return std::uint64_t{host::ProcessNumber()}; },
      .running =
          [](std::uint64_t process, const std::string& started) {
            return host::ProcessRunning(process, host::TimeOfUtcTimestamp(started));
          },
  };
  Obey(RefusalOfARunningPass(reading.so_far(), ask), name);
}

// The journal `name` read, once it is known to be one this account may trust and no pass is
// still writing it, and its user file opened into `users` with `access`, once it is known to
// be the user file the journal names; each refusal ends the program with its report, before a
// record is read.
ReadJournal ReadTrustedJournal(const std::string& name, host::HostFile& users,
                               host::FileAccess access) {
  host::HostFile file;
  // Through no other account's link.
  const host::IoResult open = file.OpenThroughOwnLinks(name, host::FileAccess::kRead);
  Obey(RefusalOfTheJournalsOpen(open), name);
  ending::CheckIo(open, kUnit, name);
  if (file.IsDevice()) {
    ending::CheckIo({host::kAccessDenied, "a device or a socket, not a journal"}, kUnit, name);
  }
  // Decided on the open journal, before a byte of it is read.
  const host::FileFacts facts = file.Facts();
  Obey(RefusalOfItsMode(facts, host::kFilesHaveOwners), name);
  const std::optional<unsigned> account =
      host::kFilesHaveOwners ? std::optional<unsigned>(host::CurrentAccount()) : std::nullopt;
  const AccountNamer name_of = [](unsigned owner) { return host::AccountName(owner); };
  Obey(RefusalOfItsKind(facts, account, name_of), name);
  const bool own = IsOwnJournal(facts, account);
  if (own) CheckItsSize(file, name);
  JournalReading reading(file, name);
  reading.ReadTheHeader();
  // A header damaged or cut short is refused as any damage is (Finish refuses it), unless a
  // pass still holds its mark: where the journal had to be made under its name at once, its
  // pass may not have written its header yet, and a sysop told it is damaged would delete the
  // journal of a pass that goes on to rewrite records.
  if (reading.so_far().damaged_line != 0 || !reading.HeaderWhole()) {
    Obey(RefusalOfAMarkedJournal(file.BeingWrittenElsewhere()), name);
    (void)reading.Finish();
  }
  const std::string& user_file = reading.so_far().header.user_file;
  const host::FileFacts checked = CheckItNamesAUserFile(name, user_file);
  const host::FileFacts opened = OpenTheUserFile(name, user_file, checked, users, access);
  // Another account's entries are read only once the open user file says whose word it is.
  Obey(RefusalOfItsWriter(facts, account, opened, name_of), name);
  if (!own) CheckItsSize(file, name);
  reading.ReadTheRest();
  CheckItsPassEnded(file, reading, name);
  ReadJournal journal = reading.Finish();
  ending::CheckIo(file.Close(), kUnit, name);
  return journal;
}

// What the undo does with a journaled record as it finds it.
struct Verdict {
  enum Kind { kPutBack, kHalfWritten, kAlreadyBack, kNotChangedByThePass, kKept } kind;
  std::string why;  // for kKept
};

// A disk writes a sector whole or not at all; a crash may have written one sector of a
// rewrite and not the next.
constexpr std::int64_t kSectorBytes = 512;

// Whether the two bytes of record `n`'s balance stand in two sectors: only then can a crash
// leave one of them written and not the other.
bool BalanceStraddlesASector(std::int64_t n) {
  const std::int64_t low =
      n * static_cast<std::int64_t>(kRecordSize) + static_cast<std::int64_t>(kFilePointsOffset);
  return low % kSectorBytes == kSectorBytes - 1;
}

// Whether `balance` holds the low byte of one of `a` and `b` and the high byte of the other.
bool HalfOfEach(std::int16_t balance, std::int16_t a, std::int16_t b) {
  const auto raw = [](std::int16_t value) { return static_cast<std::uint16_t>(value); };
  const auto mixed = [&](std::int16_t low, std::int16_t high) {
    return raw(balance) == ((raw(low) & 0x00FFU) | (raw(high) & 0xFF00U));
  };
  return mixed(a, b) || mixed(b, a);
}

// `maybe_cut`: the record's journal line may have been cut short, its name with it; such a
// record was never rewritten.
Verdict Judge(const JournalEntry& entry, const UserRecord& record, bool maybe_cut) {
  const std::int16_t balance = record.FilePoints();
  if (maybe_cut && balance == entry.old_balance) return {Verdict::kAlreadyBack, {}};
  if (record.Name() != entry.name) {
    return {Verdict::kKept, "its name is now " + console::PlainTextOf(record.Name()) +
                                ", not the one the pass saw"};
  }
  // The pass journaled and rewrote a balance that was its points already.
  if (entry.old_balance == entry.new_balance && balance == entry.old_balance) {
    return {Verdict::kNotChangedByThePass, {}};
  }
  // A pass killed between a record's journal line and its rewrite left it so, or an undo
  // before this one.
  if (balance == entry.old_balance) return {Verdict::kAlreadyBack, {}};
  if (balance == entry.new_balance) return {Verdict::kPutBack, {}};
  // The pass's rewrite, or an undo's, that a crash wrote one sector of: one byte of the
  // balance is the pass's, the other the old one's. Anywhere else the board wrote it.
  if (BalanceStraddlesASector(entry.record) &&
      HalfOfEach(balance, entry.old_balance, entry.new_balance)) {
    return {Verdict::kHalfWritten, {}};
  }
  return {Verdict::kKept, "its balance is " + std::to_string(balance) + ", not the " +
                              std::to_string(entry.new_balance) + " the pass left"};
}

class Undo final : public WalkStep {
 public:
  /// With `preview`, nothing is rewritten: each record is judged as it is read, and a line
  /// says what would be put back.
  Undo(ReadJournal journal, bool preview)
      : preview_(preview),
        header_(std::move(journal.header)),
        entries_(std::move(journal.entries)),
        maybe_cut_(journal.maybe_cut) {}

  /// Says which user file is changed, and by which pass, before any record is.
  void Opened(const std::string& name, const host::FileFacts&) override {
    std::string head =
        preview_ ? "Preview of the undo, nothing is written: the pass of " : "Undo of the pass of ";
    head.append(console::Escaped(header_.started))
        .append(", flag ")
        .append(console::Escaped(header_.flag))
        .append(", ")
        .append(std::to_string(header_.points))
        .append(" file points, on ")
        .append(console::Escaped(name))
        .append("; records counted from 0")
        .append(host::kPlainLineEnd)
        .append(BalanceColumns())
        .append(host::kPlainLineEnd);
    // A reader that goes away stops no put-back: the undo's status tells how it ended. A
    // heading that cannot be written at all ends the undo before its first record, and the
    // sysop hears so: the same failure at its last line comes after every put-back.
    const host::IoResult written = host::WriteStandardOutput(head);
    if (!written.ok() && !host::OutputReaderGone()) {
      std::string why = written.SystemWords();
      if (why.empty()) why = ending::ReasonFor(written);
      Refuse(written, "standard output", why);
    }
    ending::CheckOutput(written, kUnit, ending::Reader::kMayGo);
  }

  bool Consider(std::int64_t n, const UserRecord& record) override {
    last_read_ = n;
    const auto found = entries_.find(n);
    if (found == entries_.end()) return false;
    if (!preview_) return true;
    const JournalEntry& entry = found->second;
    Count(n, entry, record, Judge(entry, record, n == maybe_cut_));
    return false;
  }
  RecordChangeResult Change(std::int64_t n, UserRecord& record) override {
    const JournalEntry& entry = entries_.at(n);
    const Verdict verdict = Judge(entry, record, n == maybe_cut_);
    Count(n, entry, record, verdict);
    if (verdict.kind != Verdict::kPutBack && verdict.kind != Verdict::kHalfWritten) {
      return RecordChangeResult::LeftAsItIs();
    }
    record.SetFilePoints(entry.old_balance);
    return {};
  }
  void Done() override {
    // Records the file no longer holds (it was cut since) cannot be put back: the walk came
    // to every record before them.
    for (auto at = entries_.upper_bound(last_read_); at != entries_.end(); ++at) {
      Kept(at->second, "the user file no longer holds it");
    }
    ending::CheckOutput(WriteSummingUp(), kUnit, ending::Reader::kMayGo);
  }
  /// The lines held and the summing-up line, written on standard output: at the end, and at
  /// any ending before it, so that a sysop hears what was put back before the failure.
  host::IoResult WriteSummingUp() {
    if (summed_up_) return host::kOk;
    summed_up_ = true;
    const bool one = entries_.size() == 1;
    lines_.append(std::to_string(put_back_)).append(" of ").append(std::to_string(entries_.size()));
    if (preview_) {
      lines_.append(one ? " balance would be put back" : " balances would be put back");
    } else {
      lines_.append(one ? " balance put back" : " balances put back");
    }
    if (half_written_ > 0) {
      lines_.append(" (").append(std::to_string(half_written_)).append(" half-written by a crash)");
    }
    lines_.append(", ").append(std::to_string(already_back_)).append(" already back");
    if (unchanged_ > 0) {
      lines_.append(", ").append(std::to_string(unchanged_)).append(" not changed by the pass");
    }
    if (kept_ > 0) lines_.append("; ").append(std::to_string(kept_)).append(" kept, changed since");
    lines_.append(host::kPlainLineEnd);
    return host::WriteStandardOutput(lines_);
  }
  /// A failure or a break part-way: what was put back is said before the report. After a good
  /// walk Done said it.
  void Finished(int) override { (void)WriteSummingUp(); }
  bool all_back() const { return kept_ == 0; }

 private:
  // Counts what is done with record `n`, and lists it where its balance is put back.
  void Count(std::int64_t n, const JournalEntry& entry, const UserRecord& record,
             const Verdict& verdict) {
    switch (verdict.kind) {
      case Verdict::kKept:
        Kept(entry, verdict.why);
        return;
      case Verdict::kAlreadyBack:
        ++already_back_;
        return;
      case Verdict::kNotChangedByThePass:
        ++unchanged_;
        return;
      case Verdict::kHalfWritten:
        ++half_written_;
        [[fallthrough]];
      case Verdict::kPutBack:
        ++put_back_;
        lines_
            .append(BalanceLine(n, console::PlainTextOf(record.Name()), record.FilePoints(),
                                entry.old_balance))
            .append(host::kPlainLineEnd);
        return;
    }
  }
  void Kept(const JournalEntry& entry, const std::string& why) {
    ++kept_;
    console::Tell("record " + std::to_string(entry.record) + " (" +
                  console::PlainTextOf(entry.name) + "): " + why + ": kept");
  }

  bool preview_;
  JournalHeader header_;
  std::map<std::int64_t, JournalEntry> entries_;
  std::int64_t maybe_cut_;
  std::int64_t last_read_ = -1;
  std::size_t put_back_ = 0;
  std::size_t half_written_ = 0;  // of those put back, the ones a crash had written half of
  std::size_t already_back_ = 0;
  std::size_t unchanged_ = 0;
  std::size_t kept_ = 0;
  bool summed_up_ = false;
  // The lines for standard output, written at the end.
  std::string lines_;
};

}  // namespace

int UndoPass(const std::string& journal_name, host::HostFile& file, bool preview) {
  // A preview opens the user file for reading alone and takes no lock: nothing is written.
  const host::FileAccess access = preview ? host::FileAccess::kRead : host::FileAccess::kReadWrite;
  ReadJournal journal = ReadTrustedJournal(journal_name, file, access);
  const std::string user_file = journal.header.user_file;
  Undo undo(std::move(journal), preview);
  WalkOptions options = UnwatchedWalk(kUnit, access);
  // The file the checks saw is the file written.
  options.opened = true;
  RunWalk(user_file, file, undo, options);
  return undo.all_back() ? 0 : kSomeKept;
}

}  // namespace userfile
