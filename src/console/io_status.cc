#include "console/io_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/console.h"

namespace console {

void CheckIo(std::uint16_t unit, std::source_location where) {
  if (IoStatus == 0) return;
  RunErrorReport(IoStatus, unit, static_cast<std::uint16_t>(where.line()));
}

std::uint16_t TakeIoStatus() {
  const std::uint16_t status = IoStatus;
  IoStatus = 0;
  return status;
}

std::uint16_t IoCodeOfError(int error, std::string_view path) {
  switch (error) {
    case ENOENT: {
      const std::size_t slash = path.rfind('/');
      if (slash == std::string_view::npos || slash == 0) return 2;
      struct stat st {};
      const std::string dir(path.substr(0, slash));
      return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return 5;
    case EBADF:
      return 6;  // invalid handle
    case ENOMEM:
      return 8;
    case ESPIPE:
      return 25;  // seek error
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return kShortWrite;
    default:
      return kGeneralFailure;
  }
}

std::uint16_t WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0) {
      return kShortWrite;
    } else if (errno != EINTR) {
      return IoCodeOfError(errno);
    }
  }
  return 0;
}

std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line) {
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", code % 1000u, unit,
                line);
  return text;
}

void EndProgram(int status) {
  StopConsole();
  _exit(status);
}

void RunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line) {
  StopConsole();
  WriteAll(STDOUT_FILENO, FormatRunErrorReport(code, unit, line));
  _exit(code);
}

}  // namespace console
