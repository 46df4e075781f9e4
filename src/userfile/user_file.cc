#include "userfile/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/io_status.h"

namespace userfile {
namespace {

using console::IoCodeOfError;
using console::IoStatus;

void Fail(int error) {
  IoStatus = IoCodeOfError(error);
}

}  // namespace

UserFile::~UserFile() {
  if (fd_ >= 0) close(fd_);
}

bool UserFile::IsOpen() {
  if (fd_ >= 0) return true;
  IoStatus = console::kFileNotOpen;
  return false;
}

void UserFile::Open() {
  if (!bound_) {
    IoStatus = console::kFileNotBound;
    return;
  }
  const int fd = open(name_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    IoStatus = IoCodeOfError(errno, name_);
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    Fail(errno);
    close(fd);
    return;
  }
  // A file marked read-only for everyone stays unchanged, whoever runs the program.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    IoStatus = 5;
    close(fd);
    return;
  }
  fd_ = fd;
}

bool UserFile::AtEndOfFile() {
  if (!IsOpen()) return true;
  const off_t position = lseek(fd_, 0, SEEK_CUR);
  struct stat st {};
  if (position < 0 || fstat(fd_, &st) != 0) {
    Fail(errno);
    return true;
  }
  return position >= st.st_size;
}

void UserFile::ReadRecord(UserRecord& record) {
  if (!IsOpen()) return;
  std::size_t got = 0;
  while (got < kRecordSize) {
    const ssize_t n = read(fd_, record.bytes.data() + got, kRecordSize - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      IoStatus = console::kPartialRecord;
      return;
    } else if (errno != EINTR) {
      Fail(errno);
      return;
    }
  }
}

void UserFile::SeekRecord(std::int64_t n) {
  if (!IsOpen()) return;
  if (lseek(fd_, static_cast<off_t>(n * static_cast<std::int64_t>(kRecordSize)), SEEK_SET) < 0) {
    Fail(errno);
  }
}

void UserFile::WriteRecord(const UserRecord& record) {
  if (!IsOpen()) return;
  const std::uint16_t code = console::WriteAll(
      fd_, std::string_view(reinterpret_cast<const char*>(record.bytes.data()), kRecordSize));
  if (code != 0) IoStatus = code;
}

void UserFile::Close() {
  if (!IsOpen()) return;
  const int fd = fd_;
  fd_ = -1;  // closed afterwards in any case
  if (close(fd) != 0) Fail(errno);
}

}  // namespace userfile
