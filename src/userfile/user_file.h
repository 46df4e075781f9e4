#pragma once
// The user file opened as a file of 2389-byte records, shared with the board: no lock, no
// exclusive use, never created, extended or cut. Every operation returns the code of its
// outcome, for the caller's check right after it.

#include <cstdint>
#include <string>

#include "host/codes.h"
#include "host/file.h"
#include "userfile/user_record.h"

namespace userfile {

class UserFile {
 public:
  /// The user file is kept in `file`, which stays the caller's and must outlive this.
  explicit UserFile(host::File& file) : file_(file) {}
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  /// Names the file to open. Does no input or output.
  void Bind(std::string name) { name_ = std::move(name), bound_ = true; }
  /// Opens the existing file for reading and writing at record 0: host::kFileNotBound before
  /// Bind. A file that no one may write (no write permission bit at all) is refused with
  /// host::kAccessDenied, even for the superuser.
  [[nodiscard]] host::IoCode Open();
  /// Sets `at_end` when the position is at or past the file's size, asked anew at every
  /// call, so records appended meanwhile are still read. A file without positions (a pipe,
  /// a terminal) gives host::kSeekError here, as a seek on it would.
  [[nodiscard]] host::IoCode AtEndOfFile(bool& at_end);
  /// Reads the next whole record; host::kPartialRecord when fewer bytes remain.
  [[nodiscard]] host::IoCode ReadRecord(UserRecord& record);
  /// Moves to the start of record `n`; past the end is allowed, and reads nothing there.
  [[nodiscard]] host::IoCode SeekRecord(std::int64_t n);
  /// Rewrites record `n` in place with the balance `points`: re-reads it into `record` just
  /// before writing, so bytes the board changed since it was first read are kept, and changes
  /// only the balance. A write that stores part of the record and then fails (a file size
  /// limit, a quota, a full disk under a sparse file) is undone: the stored part is written
  /// back from the copy just read, so the record is exactly as it was, and the write's code
  /// (most often host::kShortWrite) is returned.
  [[nodiscard]] host::IoCode RewriteRecord(std::int64_t n, std::int16_t points, UserRecord& record);
  [[nodiscard]] host::IoCode Close();

 private:
  host::File& file_;
  std::string name_;
  bool bound_ = false;
  // Where the next read or write happens. Kept here, since only this program moves it, so
  // that the test for the end asks the system for the size alone.
  std::int64_t position_ = 0;
  // The code a user file without positions gives at the first test for its end.
  host::IoCode no_positions_ = host::kOk;
};

}  // namespace userfile
