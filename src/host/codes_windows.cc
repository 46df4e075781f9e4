// The Windows error numbers as the program's codes. Windows numbers 2 to 8 as DOS did, so
// most keep their number.

#include <windows.h>

#include <string>

#include "host/codes.h"

namespace host {
std::string IoResult::SystemWords() const {
  if (error_ == 0) return {};
  char text[256] = {};
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error_), 0, text, sizeof text, nullptr);
  std::string message(text, n);
  // The system ends its message with a line end and often a full stop: the line is ours.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error_) : message;
}

IoCode IoCodeOfError(long error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return kAccessDenied;
    case ERROR_LOCK_VIOLATION:
      return kLockViolation;
    case ERROR_INVALID_HANDLE:
      return kInvalidHandle;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kFileExists;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return kSeekError;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kShortWrite;
    default:
      return kGeneralFailure;
  }
}

}  // namespace host
