#pragma once
// The journal of a pass: a plain-text file that names the user file, the flag and the points,
// then holds one line for each record the pass rewrote, written before its rewrite, with the
// balance it had and the one it got and the user's name; a last line says how the pass
// ended. The undo reads it back. Its lines:
//
//   talquil journal 1
//   user file /srv/board/data/user.lst
//   flag Z
//   points 500
//   started 2026-12-25T17:40:00Z
//   record 12 793 500 Gwen Oakes
//   ended 0
//
// The user file's path, the flag and the names are written as their bytes, each byte outside
// the printable ASCII range (and the backslash) as \xHH, so that every line reads back to the
// same bytes and no byte of them can end a line or drive a terminal.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/codes.h"
#include "host/file.h"

namespace userfile {

struct JournalHeader {
  std::string user_file;  // the full path, as the pass opened it
  std::string flag;
  std::int16_t points = 0;
  std::string started;  // UTC, ISO 8601
  friend bool operator==(const JournalHeader&, const JournalHeader&) = default;
};

struct JournalEntry {
  std::int64_t record = 0;  // counted from 0
  std::int16_t old_balance = 0;
  std::int16_t new_balance = 0;
  std::string name;  // the name's bytes, in the PC character set
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

/// `bytes` as the journal writes a field: printable ASCII but the backslash as it is, every
/// other byte as \xHH.
std::string JournalField(std::string_view bytes);
/// The header's lines, each ended by LF.
std::string JournalHeaderText(const JournalHeader& header);
/// A record's line, ended by LF.
std::string JournalEntryLine(const JournalEntry& entry);
/// The last line, for a pass that ended with exit status `status`.
std::string JournalEndLine(int status);

/// A journal read back: its header and entries, or the number (from 1) of the first line that
/// does not read back.
struct ReadJournal {
  JournalHeader header;
  std::vector<JournalEntry> entries;
  int damaged_line = 0;  // 0 when the whole journal read back
};
ReadJournal ParseJournal(std::string_view text);

/// The journal file being written: a new file, never one that exists, each line on the disk
/// before the call that writes it returns.
class JournalWriter {
 public:
  /// Creates `name` with permission bits `mode` and writes the header: host::kFileExists where
  /// a file of that name exists.
  [[nodiscard]] host::IoResult Begin(const std::string& name, const JournalHeader& header,
                                     unsigned mode);
  [[nodiscard]] host::IoResult Write(const JournalEntry& entry);
  /// The last line, and the file closed; a failure has nowhere to go, so none is given.
  void End(int status);
  bool open() const { return file_.IsOpen(); }

 private:
  host::HostFile file_;
};

}  // namespace userfile
