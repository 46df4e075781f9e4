#include "userfile/user_file.h"

#include "console/io_status.h"

namespace userfile {
namespace {

using console::IoStatus;

void Note(std::uint16_t code) {
  if (code != 0) IoStatus = code;
}

std::string_view BytesOf(const UserRecord& record) {
  return {reinterpret_cast<const char*>(record.bytes.data()), kRecordSize};
}

}  // namespace

bool UserFile::RequireOpen() {
  if (file_.IsOpen()) return true;
  IoStatus = console::kFileNotOpen;
  return false;
}

void UserFile::Open() {
  if (!bound_) {
    IoStatus = console::kFileNotBound;
    return;
  }
  console::HostFile file;
  const std::uint16_t code = file.Open(name_, console::FileAccess::kReadWrite);
  if (code != 0) {
    IoStatus = code;
    return;
  }
  // A file marked read-only for everyone stays unchanged, whoever runs the program.
  if (file.MarkedReadOnly()) {
    IoStatus = console::kAccessDenied;
    return;
  }
  std::int64_t start = 0;
  no_positions_ = file.Position(start);
  position_ = 0;
  file_ = std::move(file);
}

bool UserFile::AtEndOfFile() {
  if (!RequireOpen()) return true;
  std::int64_t size = 0;
  const std::uint16_t code = no_positions_ != 0 ? no_positions_ : file_.Size(size);
  if (code != 0) {
    IoStatus = code;
    return true;
  }
  return position_ >= size;
}

void UserFile::ReadRecord(UserRecord& record) {
  if (!RequireOpen()) return;
  std::size_t have = 0;
  while (have < kRecordSize) {
    std::size_t got = 0;
    const std::uint16_t code =
        file_.Read(std::span(record.bytes).subspan(have, kRecordSize - have), got);
    if (code != 0) {
      IoStatus = code;
      return;
    }
    if (got == 0) {
      IoStatus = console::kPartialRecord;
      return;
    }
    have += got;
    position_ += static_cast<std::int64_t>(got);
  }
}

void UserFile::SeekRecord(std::int64_t n) {
  if (!RequireOpen()) return;
  const std::int64_t to = n * static_cast<std::int64_t>(kRecordSize);
  const std::uint16_t code = file_.Seek(to);
  if (code != 0) {
    IoStatus = code;
    return;
  }
  position_ = to;
}

void UserFile::WriteRecord(const UserRecord& record) {
  if (!RequireOpen()) return;
  const std::uint16_t code = file_.WriteAll(BytesOf(record));
  if (code != 0) {
    IoStatus = code;
    return;
  }
  position_ += static_cast<std::int64_t>(kRecordSize);
}

void UserFile::RewriteRecord(std::int64_t n, std::int16_t points, UserRecord& record) {
  SeekRecord(n);
  if (IoStatus != 0) return;
  ReadRecord(record);
  if (IoStatus != 0) return;
  const UserRecord as_read = record;
  record.SetFilePoints(points);
  SeekRecord(n);
  if (IoStatus != 0) return;
  std::size_t stored = 0;
  const std::uint16_t code = file_.WriteAll(BytesOf(record), &stored);
  if (code == 0) {
    position_ += static_cast<std::int64_t>(kRecordSize);
    return;
  }
  // Half a balance is worse than none: put back what the failed write changed. The bytes
  // below the point where it stopped were stored, so they can be stored again.
  if (stored > 0 && file_.Seek(n * static_cast<std::int64_t>(kRecordSize)) == 0) {
    (void)file_.WriteAll(BytesOf(as_read).substr(0, stored));
  }
  IoStatus = code;
}

void UserFile::Close() {
  if (!RequireOpen()) return;
  Note(file_.Close());
}

}  // namespace userfile
