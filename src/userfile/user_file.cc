#include "userfile/user_file.h"

#include "console/io_status.h"

namespace userfile {
namespace {

using console::IoStatus;

void Note(std::uint16_t code) {
  if (code != 0) IoStatus = code;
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
  const std::uint16_t code = file_.WriteAll(
      std::string_view(reinterpret_cast<const char*>(record.bytes.data()), kRecordSize));
  if (code != 0) {
    IoStatus = code;
    return;
  }
  position_ += static_cast<std::int64_t>(kRecordSize);
}

void UserFile::Close() {
  if (!RequireOpen()) return;
  Note(file_.Close());
}

}  // namespace userfile
