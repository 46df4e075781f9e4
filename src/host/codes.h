#pragma once
// The codes of failed operations, as the program reports them: the operating system's error
// numbers in the form DOS gave them, and the run time's own codes. Needs nothing above it.

#include <cstdint>
#include <string>

namespace host {

/// The code of an operation: kOk, or what made it fail.
enum IoCode : std::uint16_t {
  kOk = 0,
  // Refused requests, as the operating system numbers them.
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOutOfMemory = 8,
  kSeekError = 25,      // a seek on what has no positions: a pipe or a terminal
  kLockViolation = 33,  // another program holds a lock on the bytes asked for
  kFileExists = 80,     // a file that must be new exists already
  // The run time's own.
  kPartialRecord = 100,
  kShortWrite = 101,
  kFileNotBound = 102,
  kFileNotOpen = 103,
  kInvalidFormat = 106,  // a text that does not read back as it must (a damaged journal)
  kGeneralFailure = 162,
};

/// The exit status after a break.
constexpr int kBreakStatus = 255;

/// The code for a refused request with the system's error number `error`: errno on POSIX,
/// GetLastError() on Windows. A missing file is kFileNotFound here; the file layer tells a
/// missing folder on the way (kPathNotFound) itself.
IoCode IoCodeOfError(long error);

/// The system's own words for the last refused request that IoCodeOfError turned into a code
/// (strerror on POSIX, FormatMessage on Windows), or "" when none was refused since the last
/// ForgetRefusal.
std::string RefusalMessage();
void ForgetRefusal();

}  // namespace host
