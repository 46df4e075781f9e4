/*
 * Turns POSIX error numbers into the program's codes, hands out the noted status once, and words
 * the report of a run-time error.
 */
#include "console/io_status.h"

#include <cerrno>
#include <cstdio>

namespace console {

std::uint16_t TakeIoStatus() {
  const std::uint16_t status = IoStatus;
  // Cleared so that one failure is not reported again by the next check.
  IoStatus = 0;
  return status;
}

std::uint16_t IoCodeOfError(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kOutOfMemory;
    case ESPIPE:
      return kSeekError;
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

std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line) {
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", code % 1000u, unit,
                line);
  return text;
}

}  // namespace console
