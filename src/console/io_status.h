#pragma once
// The outcome of the last file or console operation, as the program's codes: the operating
// system's error numbers in the form the program reports them, and the run time's own codes.
// Needs nothing above it.

#include <cstdint>
#include <string>

namespace console {

/// 0 while operations succeed; a failing operation sets it to its code.
inline std::uint16_t IoStatus = 0;

/// Returns IoStatus and resets it to 0.
std::uint16_t TakeIoStatus();

/// The codes of failed operations.
enum : std::uint16_t {
  // Refused requests, as the operating system numbers them.
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kOutOfMemory = 8,
  kSeekError = 25,  // a seek on what has no positions: a pipe or a terminal
  // The run time's own.
  kPartialRecord = 100,
  kShortWrite = 101,
  kFileNotBound = 102,
  kFileNotOpen = 103,
  kGeneralFailure = 162,
};

/// The exit status after a break.
constexpr int kBreakStatus = 255;

/// The code for a refused request with the POSIX error number `error`. A missing file is
/// kFileNotFound here; the file layer tells a missing folder on the way (kPathNotFound) itself.
std::uint16_t IoCodeOfError(int error);

/// "Runtime error CCC at UUUU:LLLL." and CR LF.
std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line);

}  // namespace console
