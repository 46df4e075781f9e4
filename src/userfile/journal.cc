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
#include <vector>

#include "host/codes.h"
#include "host/file.h"

namespace userfile {
namespace {

constexpr std::string_view kFirstLine = "talquil journal 1";
constexpr char kHexDigits[] = "0123456789abcdef";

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
  return text;
}

std::string JournalEntryLine(const JournalEntry& entry) {
  return "record " + std::to_string(entry.record) + " " + std::to_string(entry.old_balance) + " " +
         std::to_string(entry.new_balance) + " " + JournalField(entry.name) + "\n";
}

std::string JournalEndLine(int status) {
  return "ended " + std::to_string(status) + "\n";
}

ReadJournal ParseJournal(std::string_view text) {
  ReadJournal journal;
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // What is left has no LF: a last line cut short by a kill during its write. Where it is a
  // record's, that record was not rewritten, since its line comes whole before the rewrite.
  const std::string_view cut = text;
  const auto damaged = [&journal](std::size_t index) {
    journal.damaged_line = static_cast<int>(index) + 1;
    return journal;
  };
  // The header's lines, in order, each a key and its value.
  const auto value = [&lines](std::size_t k, std::string_view key) {
    return k < lines.size() ? After(lines[k], key) : std::nullopt;
  };
  if (lines.empty() || lines[0] != kFirstLine) return damaged(0);
  const auto user_file = value(1, "user file");
  std::optional<std::string> path = user_file ? FieldBytes(*user_file) : std::nullopt;
  if (!path || path->empty()) return damaged(1);
  const auto flag_field = value(2, "flag");
  std::optional<std::string> flag = flag_field ? FieldBytes(*flag_field) : std::nullopt;
  if (!flag) return damaged(2);
  const auto points_field = value(3, "points");
  const auto points = points_field ? NumberOf<std::int16_t>(*points_field) : std::nullopt;
  if (!points) return damaged(3);
  const auto started_field = value(4, "started");
  std::optional<std::string> started = started_field ? FieldBytes(*started_field) : std::nullopt;
  if (!started) return damaged(4);
  journal.header = {std::move(*path), std::move(*flag), *points, std::move(*started)};

  bool ended = false;
  for (std::size_t k = 5; k < lines.size(); ++k) {
    if (ended) return damaged(k);
    if (const auto status = After(lines[k], "ended")) {
      if (!NumberOf<int>(*status)) return damaged(k);
      ended = true;
      continue;
    }
    std::optional<JournalEntry> entry = EntryOf(lines[k]);
    if (!entry) return damaged(k);
    for (const JournalEntry& before : journal.entries) {
      if (before.record == entry->record) return damaged(k);
    }
    journal.entries.push_back(std::move(*entry));
  }
  // A cut line is only ever the last, and never after the end.
  if (!cut.empty() && ended) return damaged(lines.size());
  return journal;
}

host::IoResult JournalWriter::Begin(const std::string& name, const JournalHeader& header,
                                    unsigned mode) {
  if (const host::IoResult code = file_.CreateNewWrittenThrough(name, mode); code != host::kOk) {
    return code;
  }
  return file_.WriteAll(JournalHeaderText(header));
}

host::IoResult JournalWriter::Write(const JournalEntry& entry) {
  return file_.WriteAll(JournalEntryLine(entry));
}

void JournalWriter::End(int status) {
  if (!file_.IsOpen()) return;
  (void)file_.WriteAll(JournalEndLine(status));
  (void)file_.Sync();
  (void)file_.Close();
}

}  // namespace userfile
