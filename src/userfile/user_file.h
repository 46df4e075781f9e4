#pragma once
// The user file opened as a file of 2389-byte records, shared with the board: no exclusive
// use, never created, extended or cut; a record being rewritten is locked, as the board's
// nodes lock a record they update. Every operation returns the code of its outcome, for the
// caller's check right after it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/codes.h"
#include "host/file.h"
#include "userfile/user_record.h"

namespace userfile {

/// What a change made of a record re-read for its rewrite: whether it is to be written, or left
/// as it is; and kOk, or a failure that must stop the walk before the record is written (a
/// journal that could not be written), with the name of the file it was about.
struct RecordChangeResult {
  host::IoResult result = host::kOk;
  bool write = true;
  std::string_view file;

  /// The record left as it is, nothing failed.
  static RecordChangeResult LeftAsItIs() { return {host::kOk, false, {}}; }
};

/// What came of a rewrite: host::kOk, or the code of what failed; the name of the file it was
/// about where that is not the user file (the change's own: a journal), else ""; and whether
/// a write cut short could not be put back either, so that the record may hold part of the
/// new bytes.
struct RewriteOutcome {
  host::IoResult result = host::kOk;
  std::string_view file;
  bool undo_failed = false;

  /// The outcome of a rewrite that ended with `result` on the user file.
  static RewriteOutcome Of(host::IoResult result) { return {result, {}, false}; }
};

class UserFile {
 public:
  /// The user file is kept in `file`, which stays the caller's and must outlive this.
  explicit UserFile(host::File& file) : file_(file) {}
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  /// Names the file to open. Does no input or output. With `opened`, the file given at
  /// construction is open already as its caller checked it (the file it means, with the access
  /// Open is given), and Open takes it as it is: never a second open of the name.
  void Bind(std::string name, bool opened = false) {
    name_ = std::move(name);
    bound_ = true;
    opened_ = opened;
  }
  /// Opens the existing file at record 0, for reading and writing unless `access` says
  /// reading alone: host::kFileNotBound before Bind. For writing, a file that no one may write
  /// (no write permission bit at all) is refused with host::kAccessDenied, even for the
  /// superuser; a device or a socket is refused so always.
  [[nodiscard]] host::IoResult Open(host::FileAccess access = host::FileAccess::kReadWrite);
  /// Reads the next whole record. Where no byte of one remains, `ended` is set instead: the
  /// read looks at the file as it is then, so records appended meanwhile are still read. A
  /// partial record at the end gives host::kPartialRecord; a file without positions (a pipe,
  /// a terminal) gives host::kSeekError, as a seek on it would. A record another program holds
  /// locked where locks bar reads (Windows) gives host::kLockViolation, the position left at
  /// its start so that the read can be tried again.
  [[nodiscard]] host::IoResult ReadRecord(UserRecord& record, bool& ended);
  /// From here on ReadRecord reads many records at a time, for a walk nobody watches (a
  /// preview, an undo): a record is then read up to a block's worth of records before it is
  /// handed over. A pass reads each record when it comes to it.
  void ReadAhead() { read_ahead_ = true; }
  /// Moves to the start of record `n`; past the end is allowed, and reads nothing there.
  [[nodiscard]] host::IoResult SeekRecord(std::int64_t n);
  /// What a rewrite does to a record: edits the copy just re-read from the file, and says
  /// whether to write it.
  using RecordChange = std::function<RecordChangeResult(UserRecord&)>;
  /// Rewrites record `n` in place under an exclusive lock on the record's bytes: re-reads it
  /// into `record` just before writing, so bytes the board changed since it was first read are
  /// kept, and applies `change` to that copy; a change that says not to write it, or fails,
  /// leaves the record as it is (a failure's code and file are returned). A record another
  /// program holds locked is left alone: host::kLockViolation, to be tried again. A write that
  /// stores part of the record and then fails (a file size limit, a quota, a full disk under a
  /// sparse file) is undone: the stored part is written back from the copy just read, so the
  /// record is exactly as it was, and the write's code (most often host::kShortWrite) is
  /// returned. When that undo fails too, the outcome says so and holds the undo's code: the
  /// record may then hold part of the new bytes. The position for ReadRecord stays where it
  /// was.
  [[nodiscard]] RewriteOutcome RewriteRecord(std::int64_t n, const RecordChange& change,
                                             UserRecord& record);
  /// How many whole records the file holds now.
  [[nodiscard]] host::IoResult CountRecords(std::int64_t& count);
  /// Puts the records rewritten so far on the disk itself, so that a walk told as done
  /// outlasts a power cut.
  [[nodiscard]] host::IoResult Sync();
  [[nodiscard]] host::IoResult Close();

 private:
  [[nodiscard]] host::IoResult ReadRecordAhead(UserRecord& record, bool& ended);
  [[nodiscard]] RewriteOutcome RewriteLocked(std::int64_t offset, const RecordChange& change,
                                             UserRecord& record);

  host::File& file_;
  std::string name_;
  bool bound_ = false;
  bool opened_ = false;  // open already when bound
  // Where the next read happens.
  std::int64_t position_ = 0;
  // The code a user file without positions gives at its first read.
  host::IoResult no_positions_ = host::kOk;
  // Read ahead: the bytes read past the record handed over last, from ahead_at_ to ahead_end_.
  bool read_ahead_ = false;
  std::vector<std::uint8_t> ahead_;
  std::size_t ahead_at_ = 0;
  std::size_t ahead_end_ = 0;
};

}  // namespace userfile
