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
//   process 4242 node1
//   record 12 793 500 Gwen Oakes
//   ended 0
//
// The process line names the pass's process and the machine it runs on, so that an undo can
// tell a pass killed part-way from one still running; a journal written before it was kept
// has none. The user file's path, the flag, the machine and the names are written as their
// bytes, each byte outside the printable ASCII range (and the backslash) as \xHH, so that
// every line reads back to the same bytes and no byte of them can end a line or drive a
// terminal.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "host/codes.h"
#include "host/file.h"

namespace userfile {

struct JournalHeader {
  std::string user_file;  // the full path, as the pass opened it
  std::string flag;
  std::int16_t points = 0;
  std::string started;        // UTC, ISO 8601
  std::uint64_t process = 0;  // the pass's process number; 0 in a journal without one
  std::string machine;        // the machine's host name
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

/// A journal read back: its header and entries by record, or the number (from 1) of the first
/// line that does not read back.
struct ReadJournal {
  JournalHeader header;
  std::map<std::int64_t, JournalEntry> entries;
  /// The record of the last record line when it stands just before an `ended` line of a
  /// failing pass: a full disk may have cut that line short, so its name may not be whole.
  /// -1 when there is none.
  std::int64_t maybe_cut = -1;
  int damaged_line = 0;  // 0 when the whole journal read back
  /// The journal names more than any pass journals: refused without holding the rest.
  bool far_too_long = false;
  /// Whether it holds its last line: its pass has ended.
  bool ended = false;
};

/// The most a journal's reader holds, so that a damaged or hostile journal, or one that never
/// ends (a pipe), costs no memory to speak of.
struct JournalBounds {
  /// Far longer than any line a journal holds (a path of the system's longest, each byte
  /// escaped).
  std::size_t longest_line = std::size_t{64} * 1024;
  /// What the entries may take, each counted as kEntryCost and its name's bytes: the pass of
  /// a board of half a million users fits.
  std::size_t most_held = std::size_t{64} * 1024 * 1024;
  /// About what an entry costs beyond its name's bytes, where it is filed by its record.
  static constexpr std::size_t kEntryCost = 128;
};

/// Reads a journal a line at a time, as its bytes come: it holds only the entries and the line
/// in hand, and stops at the first line that does not read back. A record's line cut short
/// (by a kill, or a full disk that stopped the pass) carries nothing to put back, since its
/// record is rewritten only once its line is whole: it reads as not there where it is the last
/// line, or stands just before an `ended` line of a failing pass; anywhere else it is damage.
/// So does a last line that holds zero bytes, all that a crash leaves of it on some file
/// systems.
///
/// Its grammar: the header's five lines, at most a process line, then record lines, then at
/// most a record's line cut short, then at most the `ended` line; or, in place of the last
/// line, zero bytes.
class JournalParser {
 public:
  explicit JournalParser(JournalBounds bounds = {}) : bounds_(bounds) {}
  /// Takes the journal's next bytes; false once it holds a line that does not read back, or
  /// more entries than its bounds allow.
  bool Feed(std::string_view bytes);
  /// The journal read, once all its bytes were fed.
  ReadJournal Finish();
  /// The bytes held of a line whose end has not come yet.
  std::size_t LineBytesHeld() const { return partial_.size(); }
  /// What the entries held count for against the bounds.
  std::size_t EntryBytesHeld() const { return held_; }
  /// Whether the bytes fed so far hold the whole header (or a line that does not read back),
  /// so that what another account wrote after it need not be read to know the user file.
  /// The byte after the fifth line tells whether a process line follows.
  bool HeaderRead() const;
  /// What was read so far: the header once HeaderRead.
  const ReadJournal& SoFar() const { return journal_; }
  /// How many whole lines were taken.
  int Lines() const { return line_; }

 private:
  /// Where the journal stands after the header: among its records, just after a record's
  /// line cut short or a line of zero bytes (harmless only at the end, see Finish), or after
  /// its `ended` line, which nothing may follow.
  enum class Stage { kRecords, kCut, kZeroes, kEnded };
  /// What a line after the header is.
  struct BodyLine;

  static BodyLine Classified(std::string_view line);
  bool Line(std::string_view line);
  bool HeaderLine(std::string_view line);
  bool Follow(BodyLine line);
  /// Marks line `line` as the first that does not read back; false.
  bool Damaged(int line);

  JournalBounds bounds_;
  ReadJournal journal_;
  std::size_t held_ = 0;
  std::string partial_;  // a line's bytes before its line end
  int line_ = 0;         // the number of the last line taken
  Stage stage_ = Stage::kRecords;
  int pending_line_ = 0;  // in kCut and kZeroes: the line cut short or of zero bytes
  std::int64_t last_record_ = -1;
};

/// The whole journal `text` read.
ReadJournal ParseJournal(std::string_view text);

/// The journal file being written: a new file, never one that exists, marked as being written
/// from its making to its last line, each line on the disk before the call that writes it
/// returns.
class JournalWriter {
 public:
  /// Creates the journal, marks it as being written, writes the header, and only then gives it
  /// the name `name` (where the system allows; else it has that name from the start) and makes
  /// that name last through a power cut: a pass killed before its header is in leaves no
  /// journal. host::kFileExists where a file of that name exists, also one put there
  /// meanwhile, which is left as it is. A journal whose header could not be written, or whose
  /// folder could not be synced, is removed again. It holds
  /// names and balances, so no account may read it that may not read the user file of `users` (the
  /// facts of the open user file): it gets that file's group, and, where the superuser runs the
  /// pass, its owner, so that the board's account can undo the pass; and that file's read bits,
  /// narrowed by the umask, with reading and writing for its owner. Write bits for others it never
  /// gets, so that its own undo never refuses it. Where its group cannot be given (an account that
  /// is no member of it), it is kept from its group.
  [[nodiscard]] host::IoResult Begin(const std::string& name, const JournalHeader& header,
                                     const host::FileFacts& users);
  [[nodiscard]] host::IoResult Write(const JournalEntry& entry);
  /// The last line, for a pass that ended with `status`, on a line of its own even after a
  /// record's line cut short (left unwritten where that line's end cannot be); then the file
  /// closed: kOk, or the failure of a write or of the sync, which leaves the journal without
  /// its last line, as a kill does. A journal of a pass that failed before it wrote any
  /// record's line is removed instead: it has nothing to put back, and its name is free for the
  /// pass tried again.
  [[nodiscard]] host::IoResult End(int status);
  /// What the last failed Begin or End could not do, as a told line says it ("the journal's
  /// header could not be written"); "" where the system refused the journal itself (a file of
  /// its name exists).
  std::string_view failure() const { return failure_; }
  /// How many records' lines were written whole.
  int records() const { return records_; }

 private:
  host::HostFile file_;
  std::string name_;
  int records_ = 0;
  bool cut_ = false;  // the last write stored only part of its line
  const char* failure_ = "";
};

}  // namespace userfile
