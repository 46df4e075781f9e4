#pragma once
// The user file opened as a file of 2389-byte records, shared with the board: no lock, no
// exclusive use, never created, extended or cut. Each operation reports a failure in
// console::IoStatus; the caller checks it with CheckIo right after.

#include <cstdint>
#include <string>

#include "console/host_file.h"
#include "userfile/user_record.h"

namespace userfile {

class UserFile {
 public:
  UserFile() = default;
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;
  virtual ~UserFile() = default;

  /// Names the file to open. Does no input or output.
  void Bind(std::string name) { name_ = std::move(name), bound_ = true; }
  /// Opens the existing file for reading and writing at record 0. A file that no one may
  /// write (no write permission bit at all) is refused with 5, even for the superuser.
  void Open();
  /// True when the position is at or past the file's size, asked anew at every call, so
  /// records appended meanwhile are still read.
  bool AtEndOfFile();
  /// Reads the next whole record; 100 when fewer bytes remain. Virtual so that a test can
  /// act as the board does between two reads of the same record.
  virtual void ReadRecord(UserRecord& record);
  /// Moves to the start of record `n`.
  void SeekRecord(std::int64_t n);
  /// Writes the record over the one at the position, straight to the operating system;
  /// kShortWrite when fewer bytes were stored.
  void WriteRecord(const UserRecord& record);
  /// Rewrites record `n` in place with the balance `points`: re-reads it into `record` just
  /// before writing, so bytes the board changed since it was first read are kept, and changes
  /// only the balance. A write that stores part of the record and then fails (a file size
  /// limit, a quota, a full disk under a sparse file) is undone: the stored part is written
  /// back from the copy just read, so the record is exactly as it was, and the failure (most
  /// often kShortWrite) is noted as any other.
  void RewriteRecord(std::int64_t n, std::int16_t points, UserRecord& record);
  void Close();

 private:
  /// True when the file is open; else notes 103 in IoStatus.
  bool RequireOpen();

  std::string name_;
  bool bound_ = false;
  console::HostFile file_;
  // Where the next read or write happens. Kept here, since only this program moves it, so
  // that the test for the end asks the system for the size alone.
  std::int64_t position_ = 0;
  // The code a user file without positions (a pipe, a terminal) gives at the first test for
  // its end, as a seek on it would.
  std::uint16_t no_positions_ = 0;
};

}  // namespace userfile
