// The journal's lines written and read back.

#include "userfile/journal.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/accounts.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"

namespace userfile {
namespace {

constexpr std::string_view kFirstLine = "talquil journal 1";
constexpr std::string_view kProcessKey = "process";
constexpr char kHexDigits[] = "0123456789abcdef";
// The pass's failure where its journal's name might be lost to a power cut.
constexpr char kNotSynced[] =
    "the journal's folder could not be synced, so its name might not outlast a power cut";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes a field of the journal stands for, or nothing when it does not read back: only
// printable ASCII, and \xHH with lower-case digits for the rest and the backslash.
std::optional<std::string> FieldBytes(std::string_view field) {
  std::string bytes;
  for (std::size_t at = 0; at < field.size(); ++at) {
    const auto c = static_cast<unsigned char>(field[at]);
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    if (c != '\\') {
      bytes += static_cast<char>(c);
      continue;
    }
    if (field.size() - at < 4 || field[at + 1] != 'x') return std::nullopt;
    const int high = HexValue(field[at + 2]);
    const int low = HexValue(field[at + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    at += 3;
  }
  // Only the form the journal writes reads back, so that a line changed by hand is seen.
  if (JournalField(bytes) != field) return std::nullopt;
  return bytes;
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  // One spelling only: no leading zeros, no "+", no "-0".
  if (std::to_string(value) != text) return std::nullopt;
  return value;
}

// The rest of `line` after `key` and a blank, or nothing.
std::optional<std::string_view> After(std::string_view line, std::string_view key) {
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(key.size() + 1);
}

std::optional<JournalEntry> EntryOf(std::string_view line) {
  std::optional<std::string_view> rest = After(line, "record");
  if (!rest) return std::nullopt;
  JournalEntry entry;
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    const std::size_t blank = rest->find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    field = rest->substr(0, blank);
    rest = rest->substr(blank + 1);
  }
  const auto record = NumberOf<std::int64_t>(fields[0]);
  const auto old_balance = NumberOf<std::int16_t>(fields[1]);
  const auto new_balance = NumberOf<std::int16_t>(fields[2]);
  std::optional<std::string> name = FieldBytes(*rest);
  if (!record || *record < 0 || !old_balance || !new_balance || !name) return std::nullopt;
  entry.record = *record;
  entry.old_balance = *old_balance;
  entry.new_balance = *new_balance;
  entry.name = std::move(*name);
  return entry;
}

}  // namespace

std::string JournalField(std::string_view bytes) {
  std::string field;
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (c >= 0x20 && c <= 0x7E && c != '\\') {
      field += b;
    } else {
      field += "\\x";
      field += kHexDigits[c >> 4];
      field += kHexDigits[c & 0xF];
    }
  }
  return field;
}

std::string JournalHeaderText(const JournalHeader& header) {
  std::string text(kFirstLine);
  text.append("\nuser file ").append(JournalField(header.user_file));
  text.append("\nflag ").append(JournalField(header.flag));
  text.append("\npoints ").append(std::to_string(header.points));
  text.append("\nstarted ").append(JournalField(header.started)).append("\n");
  if (header.process != 0) {
    text.append(kProcessKey).append(" ").append(std::to_string(header.process)).append(" ");
    text.append(JournalField(header.machine)).append("\n");
  }
  return text;
}

std::string JournalEntryLine(const JournalEntry& entry) {
  return "record " + std::to_string(entry.record) + " " + std::to_string(entry.old_balance) + " " +
         std::to_string(entry.new_balance) + " " + JournalField(entry.name) + "\n";
}

std::string JournalEndLine(int status) {
  return "ended " + std::to_string(status) + "\n";
}

bool JournalParser::Damaged(int line) {
  journal_.damaged_line = line;
  return false;
}

bool JournalParser::Feed(std::string_view bytes) {
  if (journal_.damaged_line != 0 || journal_.far_too_long) return false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (partial_.size() + piece.size() > bounds_.longest_line) {
      // Far longer than any line the journal writes: damage, and not held in memory.
      return Damaged(++line_);
    }
    if (end == std::string_view::npos) {
      partial_.append(piece);
      return true;
    }
    bytes.remove_prefix(end + 1);
    bool read = false;
    if (partial_.empty()) {
      read = Line(piece);
    } else {
      partial_.append(piece);
      read = Line(partial_);
      partial_.clear();
    }
    if (!read) return false;
  }
  return true;
}

struct JournalParser::BodyLine {
  enum class Kind {
    kRecord,
    // The start of a record's line: what a kill or a full disk leaves of it.
    kCutRecord,
    // A line with a zero byte, which the journal never holds: what a crash leaves of the last
    // write where the file system grew the file before its data reached the disk (ext4 with
    // data=writeback).
    kZeroes,
    kEnded,
    kOther,
  };
  Kind kind = Kind::kOther;
  std::optional<JournalEntry> entry;  // kRecord's
  std::optional<int> status;          // kEnded's, where it reads back
};

JournalParser::BodyLine JournalParser::Classified(std::string_view line) {
  using Kind = BodyLine::Kind;
  if (line.find('\0') != std::string_view::npos) return {Kind::kZeroes, {}, {}};
  if (const auto status = After(line, "ended")) return {Kind::kEnded, {}, NumberOf<int>(*status)};
  if (std::optional<JournalEntry> entry = EntryOf(line)) {
    return {Kind::kRecord, std::move(entry), {}};
  }
  const bool cut = !line.empty() &&
                   (std::string_view("record ").starts_with(line) || line.starts_with("record "));
  return {cut ? Kind::kCutRecord : Kind::kOther, {}, {}};
}

bool JournalParser::Line(std::string_view line) {
  ++line_;
  if (line_ <= 5) return HeaderLine(line) || Damaged(line_);
  // The pass's process, where the journal names it, stands right after the header: no later
  // line is looked at for it.
  const std::optional<std::string_view> process =
      line_ == 6 ? After(line, kProcessKey) : std::nullopt;
  if (process) {
    const std::size_t blank = process->find(' ');
    const auto number = blank == std::string_view::npos
                            ? std::nullopt
                            : NumberOf<std::uint64_t>(process->substr(0, blank));
    std::optional<std::string> machine =
        number ? FieldBytes(process->substr(blank + 1)) : std::nullopt;
    if (!machine || *number == 0) return Damaged(line_);
    journal_.header.process = *number;
    journal_.header.machine = std::move(*machine);
    return true;
  }
  return Follow(Classified(line));
}

bool JournalParser::HeaderLine(std::string_view line) {
  // The header's lines, in order, each a key and its value.
  const auto field = [line](std::string_view key) {
    const std::optional<std::string_view> value = After(line, key);
    return value ? FieldBytes(*value) : std::nullopt;
  };
  JournalHeader& header = journal_.header;
  switch (line_) {
    case 1:
      return line == kFirstLine;
    case 2: {
      std::optional<std::string> path = field("user file");
      if (!path || path->empty()) return false;
      header.user_file = std::move(*path);
      return true;
    }
    case 3: {
      std::optional<std::string> flag = field("flag");
      if (!flag) return false;
      header.flag = std::move(*flag);
      return true;
    }
    case 4: {
      const std::optional<std::string_view> value = After(line, "points");
      const auto points = value ? NumberOf<std::int16_t>(*value) : std::nullopt;
      if (!points) return false;
      header.points = *points;
      return true;
    }
    default: {
      std::optional<std::string> started = field("started");
      if (!started) return false;
      header.started = std::move(*started);
      return true;
    }
  }
}

bool JournalParser::Follow(BodyLine line) {
  using Kind = BodyLine::Kind;
  if (stage_ == Stage::kEnded) return Damaged(line_);
  if (stage_ == Stage::kZeroes) return Damaged(pending_line_);
  switch (line.kind) {
    case Kind::kZeroes:
      stage_ = Stage::kZeroes;
      pending_line_ = line_;
      return true;
    case Kind::kEnded:
      if (!line.status) return Damaged(line_);
      // A pass that ended well wrote every line whole.
      if (stage_ == Stage::kCut && *line.status == 0) return Damaged(pending_line_);
      // A failing pass's last record's line may have been cut short by a full disk.
      if (stage_ == Stage::kRecords && *line.status != 0) journal_.maybe_cut = last_record_;
      stage_ = Stage::kEnded;
      journal_.ended = true;
      return true;
    default:
      break;
  }
  // A record's line cut short is harmless only where the pass stopped there.
  if (stage_ == Stage::kCut) return Damaged(pending_line_);
  if (line.kind == Kind::kCutRecord) {
    stage_ = Stage::kCut;
    pending_line_ = line_;
    return true;
  }
  if (line.kind != Kind::kRecord) return Damaged(line_);
  const std::size_t cost = JournalBounds::kEntryCost + line.entry->name.size();
  if (held_ + cost > bounds_.most_held) {
    journal_.far_too_long = true;
    return false;
  }
  const std::int64_t record = line.entry->record;
  // The one look-up that finds a record named twice, which also files the entry.
  if (!journal_.entries.try_emplace(record, std::move(*line.entry)).second) {
    return Damaged(line_);
  }
  held_ += cost;
  last_record_ = record;
  return true;
}

ReadJournal JournalParser::Finish() {
  if (journal_.damaged_line == 0 && !journal_.far_too_long) {
    // What is left without a line end is a last line cut short by a kill during its write:
    // never a whole header, and never after the end. A record's line cut short that has its
    // line end stands only just before a failing pass's end, or before a last line cut short
    // or left as zero bytes, which can only be that end. A line of zero bytes is the last
    // write's only where nothing follows it, not even a line cut short: a line written after
    // it means its bytes were on the disk once, and a record's line lost there is damage.
    if (line_ < 5 || (!partial_.empty() && stage_ == Stage::kEnded)) {
      Damaged(line_ + 1);
    } else if ((stage_ == Stage::kCut && partial_.empty()) ||
               (stage_ == Stage::kZeroes && !partial_.empty())) {
      Damaged(pending_line_);
    }
  }
  return std::move(journal_);
}

bool JournalParser::HeaderRead() const {
  if (journal_.damaged_line != 0 || journal_.far_too_long || line_ >= 6) return true;
  if (line_ < 5 || partial_.empty()) return false;
  // The sixth line's start, while it may still be a process line.
  const std::string key = std::string(kProcessKey) + " ";
  return !std::string_view(key).starts_with(partial_) && !partial_.starts_with(key);
}

ReadJournal ParseJournal(std::string_view text) {
  JournalParser parser;
  parser.Feed(text);
  return parser.Finish();
}

host::IoResult JournalWriter::Begin(const std::string& name, const JournalHeader& header,
                                    const host::FileFacts& users) {
  // Made for its owner alone, and opened to the user file's readers only once it is theirs.
  // The umask asked once: asking sets it to nothing for a moment.
  const unsigned allowed = host::NewFileMode();
  const unsigned mine = allowed & 0600U;
  // Unnamed, or under a made-up name, until its header is in it: a kill before then leaves no
  // empty journal that the undo would refuse as damaged and the pass tried again as there.
  std::string made_as;
  const host::IoResult made = file_.CreateNewToBeNamed(name, mine, made_as);
  const bool named = made_as == name;
  // Gone with its closing where it has no name; else removed by the made-up name it has.
  const auto drop = [this, &made_as, named] {
    (void)file_.Close();
    if (!named && !made_as.empty()) host::RemoveFile(made_as);
  };
  if (!made.ok()) {
    drop();
    return made;
  }
  name_ = name;
  if (host::kFilesHaveOwners && users.exists) {
    // Its owner's reading and writing whatever the umask: a journal its owner cannot read
    // could never be undone.
    unsigned mode = 0600U | (allowed & users.mode & 0044U);
    const unsigned owner = host::CurrentAccount() == 0 ? users.owner : host::kKeepOwner;
    if (!file_.GiveTo(owner, users.group).ok()) mode &= ~0070U;
    // Left to its owner alone where its mode cannot be set.
    (void)file_.SetMode(mode);
  }
  // An undo started while the pass runs sees the mark and is refused. A file system that
  // keeps no such marks (some network ones) still gets its journal.
  (void)file_.MarkBeingWritten();
  if (const host::IoResult code = file_.WriteAll(JournalHeaderText(header)); !code.ok()) {
    // An empty or cut journal would only refuse the pass tried again once the disk has room.
    failure_ = "the journal's header could not be written";
    // One not yet named is removed by what it is; the name may be another's file by now.
    drop();
    if (named) host::RemoveFile(name);
    return code;
  }
  // Opened before the naming: a folder that cannot be synced is refused while the journal has
  // no name yet. Once named, it could only be removed by its name, which another account may
  // have given a file of its own meanwhile, where others may write the folder.
  host::FolderSync folder;
  const host::IoResult opened = folder.Open(host::FolderOf(name));
  // Named only now, never in place of a file of its name that came meanwhile: that one is
  // refused as one there from the start is, and left as it is.
  if (!named) {
    if (!opened.ok()) {
      failure_ = kNotSynced;
      drop();
      return opened;
    }
    if (const host::IoResult code = file_.GiveNewName(name, made_as); !code.ok()) {
      if (code != host::kFileExists) failure_ = "the journal could not be given its name";
      drop();
      return code;
    }
  }
  // The journal's name lasts through a power cut before the first record is rewritten; a
  // journal whose name might not is no word to rewrite a record on.
  if (const host::IoResult code = opened.ok() ? folder.Sync() : opened; !code.ok()) {
    failure_ = kNotSynced;
    (void)file_.Close();
    host::RemoveFile(name);
    return code;
  }
  return host::kOk;
}

host::IoResult JournalWriter::Write(const JournalEntry& entry) {
  const std::string line = JournalEntryLine(entry);
  std::size_t stored = 0;
  const host::IoResult result = file_.WriteAll(line, stored);
  if (result.ok()) {
    ++records_;
  } else if (stored > 0) {
    cut_ = true;
  }
  return result;
}

host::IoResult JournalWriter::End(int status) {
  if (!file_.IsOpen()) return host::kOk;
  if (status != 0 && records_ == 0) {
    (void)file_.Close();
    host::RemoveFile(name_);
    return host::kOk;
  }
  // After a cut line, the last one starts a line of its own, written with that line end in
  // one write: a kill or a crash between the two would leave the cut line ended and no last
  // line after it, which reads as damage, as the end glued to the cut line would. Where not
  // even the line end can be written, the journal is left without its last line, as a kill
  // leaves it, which the undo takes.
  std::string end = cut_ ? "\n" : "";
  end.append(JournalEndLine(status));
  host::IoResult result = file_.WriteAll(end);
  if (result.ok()) result = file_.Sync();
  if (const host::IoResult closed = file_.Close(); result.ok()) result = closed;
  if (!result.ok()) failure_ = "the journal's last line could not be written";
  return result;
}

}  // namespace userfile
