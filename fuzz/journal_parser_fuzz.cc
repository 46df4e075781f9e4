// The journal's reader over any bytes, as another account may have written them: fed whole,
// fed in pieces split where the input says, and fed a byte at a time, a journal reads the
// same; what the reader holds never passes its bounds; and a journal it accepts, written again
// by the journal's writer into a file of its own, reads back to the same header, entries and
// cut record.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "userfile/journal.h"

namespace {

using userfile::JournalBounds;
using userfile::JournalParser;
using userfile::ReadJournal;

void Require(bool holds) {
  if (!holds) std::abort();
}

bool Same(const ReadJournal& a, const ReadJournal& b) {
  return a.damaged_line == b.damaged_line && a.far_too_long == b.far_too_long &&
         a.header == b.header && a.entries == b.entries && a.maybe_cut == b.maybe_cut;
}

// Feeds `pieces` of `text` (their lengths, the last one taking the rest), checking the bounds
// after each, and gives what was read.
ReadJournal Fed(std::string_view text, const std::vector<std::size_t>& pieces,
                const JournalBounds& bounds) {
  JournalParser parser(bounds);
  std::size_t at = 0;
  for (std::size_t i = 0; i <= pieces.size() && at <= text.size(); ++i) {
    const std::size_t length = i < pieces.size() ? pieces[i] : std::string_view::npos;
    const bool going = parser.Feed(text.substr(at, length));
    Require(parser.LineBytesHeld() <= bounds.longest_line);
    Require(parser.EntryBytesHeld() <= bounds.most_held);
    if (!going || length == std::string_view::npos) break;
    at += length;
  }
  ReadJournal read = parser.Finish();
  std::size_t held = 0;
  for (const auto& [record, entry] : read.entries) {
    Require(record == entry.record);
    held += JournalBounds::kEntryCost + entry.name.size();
  }
  Require(held <= bounds.most_held);
  Require(read.damaged_line == 0 || !read.far_too_long);
  return read;
}

std::string Folder() {
  static const std::string folder = [] {
    std::string name = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    name += "/talquil-journal-fuzz.XXXXXX";
    if (mkdtemp(name.data()) == nullptr) std::abort();
    return name + "/";
  }();
  return folder;
}

std::string Read(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
  std::fclose(f);
  return bytes;
}

// The journal the writer writes for what was read: its header, its entries (the one that may
// be cut last, before a failing pass's end), and its end.
std::string WrittenAgain(const ReadJournal& read) {
  const std::string name = Folder() + "again.jnl";
  std::remove(name.c_str());
  userfile::JournalWriter writer;
  host::FileFacts users;  // a user file of the owner's alone, as the fuzzer's own
  users.exists = users.regular = true;
  users.mode = 0600;
  users.owner = static_cast<unsigned>(geteuid());
  users.group = static_cast<unsigned>(getegid());
  Require(writer.Begin(name, read.header, users).ok());
  for (const auto& [record, entry] : read.entries) {
    if (record != read.maybe_cut) Require(writer.Write(entry).ok());
  }
  if (read.maybe_cut >= 0) Require(writer.Write(read.entries.at(read.maybe_cut)).ok());
  // A failing pass that wrote no record's line leaves no journal: its end says 0 then.
  Require(writer.End(read.maybe_cut >= 0 ? 101 : 0).ok());
  std::string text = Read(name);
  std::remove(name.c_str());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks bounds that the input can reach (or the undo's own), the second the
  // pieces' lengths; the rest is the journal.
  JournalBounds bounds;
  if (data[0] % 4 != 0) {
    bounds.longest_line = 16 + data[0] % 64;
    bounds.most_held = JournalBounds::kEntryCost * (data[0] % 8) + data[0] % 32;
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<std::size_t> pieces;
  std::uint32_t state = data[1] | 0x100U;
  for (std::size_t total = 0; total < text.size();) {
    state = state * 1103515245U + 12345U;
    const std::size_t length = (state >> 16) % (data[1] % 16 + 2);
    pieces.push_back(length);
    total += length;
  }
  const ReadJournal whole = Fed(text, {}, bounds);
  Require(Same(Fed(text, pieces, bounds), whole));
  Require(Same(Fed(text, std::vector<std::size_t>(text.size(), 1), bounds), whole));

  if (whole.damaged_line != 0 || whole.far_too_long) return 0;
  const std::string again = WrittenAgain(whole);
  for (const char c : again) Require(c == '\n' || (c >= 0x20 && c <= 0x7E));
  const ReadJournal reread = Fed(again, {}, JournalBounds{});
  Require(reread.damaged_line == 0 && !reread.far_too_long);
  Require(reread.header == whole.header && reread.entries == whole.entries &&
          reread.maybe_cut == whole.maybe_cut);
  return 0;
}
