#include "driver/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <source_location>
#include <string_view>

#include "console/io_status.h"

namespace driver {
namespace {

using console::CheckIo;
using console::IoCodeOfError;
using console::IoStatus;

constexpr std::uint16_t kUnit = 0x0002;
constexpr int kCtrlZ = 26;

constexpr std::array<std::string_view, 4> kSettingsLegend = {
    "---------------", "Line 1 = Path to data", "Line 2 = Flag", "Line 3 = File Points"};

// Reads the open settings file a block at a time; a failed read ends the data and is left in
// IoStatus for the check after the line.
class FileBytes {
 public:
  explicit FileBytes(int fd) : fd_(fd) {}
  int Next() {
    if (at_ == size_) {
      if (failed_) return -1;
      ssize_t n;
      do {
        n = read(fd_, buffer_.data(), buffer_.size());
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        if (n < 0) IoStatus = IoCodeOfError(errno);
        failed_ = true;
        return -1;
      }
      at_ = 0;
      size_ = static_cast<std::size_t>(n);
    }
    return buffer_[at_++];
  }

 private:
  int fd_;
  std::array<unsigned char, 4096> buffer_{};
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  bool failed_ = false;
};

// The settings file being written: a temporary file beside it until all is on disk.
class SettingsWriter {
 public:
  // Stops the program if IoStatus holds a failure, removing the temporary file first.
  void Check(std::source_location where = std::source_location::current()) {
    if (IoStatus != 0 && !temp_name_.empty()) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      unlink(temp_name_.c_str());
    }
    CheckIo(kUnit, where);
  }

  void Create() {
    struct stat old {};
    mode_t mode = 0;
    if (stat(kSettingsFileName, &old) == 0) {
      // What the original writer could not open for writing is refused here too, also for
      // the superuser: a directory, or a file that is marked read-only.
      if (S_ISDIR(old.st_mode) || (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
          access(kSettingsFileName, W_OK) != 0) {
        IoStatus = 5;
        return;
      }
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    std::string name = std::string(kSettingsFileName) + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      IoStatus = IoCodeOfError(errno);
      return;
    }
    fd_ = fd;
    temp_name_ = std::move(name);
    if (fchmod(fd_, mode) != 0) IoStatus = IoCodeOfError(errno);
  }

  void WriteLine(std::string_view text) {
    const std::uint16_t code = console::WriteAll(fd_, std::string(text) + "\r\n");
    if (code != 0) IoStatus = code;
  }

  // Flushes to disk, closes and puts the new file in place of the old.
  void Close() {
    if (fsync(fd_) != 0) {
      IoStatus = IoCodeOfError(errno);
      return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      IoStatus = IoCodeOfError(errno);
      return;
    }
    if (rename(temp_name_.c_str(), kSettingsFileName) != 0) {
      IoStatus = IoCodeOfError(errno);
      return;
    }
    temp_name_.clear();
    // The new name must survive a crash too.
    const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }

 private:
  int fd_ = -1;
  std::string temp_name_;
};

}  // namespace

int SettingsLineReader::Next() {
  if (held_ != -2) {
    const int b = held_;
    held_ = -2;
    return b;
  }
  return next_();
}

std::string SettingsLineReader::ReadLine() {
  std::string text;
  if (ended_) return text;
  for (;;) {
    const int b = Next();
    if (b < 0 || b == kCtrlZ) {
      ended_ = true;
      return text;
    }
    if (b == '\r') break;
    if (text.size() < kMaxText) text += static_cast<char>(b);
  }
  const int after = Next();
  if (after < 0) {
    ended_ = true;
  } else if (after != '\n') {
    held_ = after;
  }
  return text;
}

bool ReadSettingsFile(Settings& settings) {
  const int fd = open(kSettingsFileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    IoStatus = IoCodeOfError(errno, kSettingsFileName);
  } else {
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      IoStatus = 5;
      close(fd);
    }
  }
  if (console::TakeIoStatus() != 0) return false;

  FileBytes bytes(fd);
  SettingsLineReader reader([&bytes] { return bytes.Next(); });
  for (std::string& line : settings.ConfigLines) {
    line = reader.ReadLine();
    CheckIo(kUnit);
  }
  close(fd);
  return true;
}

void WriteSettingsFile(const Settings& settings) {
  SettingsWriter writer;
  writer.Create();
  writer.Check();
  for (const std::string& line : settings.ConfigLines) {
    writer.WriteLine(line);
    writer.Check();
  }
  for (std::string_view line : kSettingsLegend) {
    writer.WriteLine(line);
    writer.Check();
  }
  writer.Close();
  writer.Check();
}

}  // namespace driver
