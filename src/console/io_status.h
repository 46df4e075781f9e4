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

/// Codes of refused requests, as the operating system numbers them.
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kTooManyOpenFiles = 4;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kOutOfMemory = 8;
/// A seek on something that has no positions: a pipe or a terminal.
constexpr std::uint16_t kSeekError = 25;
/// The run time's own codes.
constexpr std::uint16_t kPartialRecord = 100;
constexpr std::uint16_t kShortWrite = 101;
constexpr std::uint16_t kFileNotBound = 102;
constexpr std::uint16_t kFileNotOpen = 103;
constexpr std::uint16_t kGeneralFailure = 162;

/// The exit status after a break.
constexpr int kBreakStatus = 255;

/// The code for a refused request with the POSIX error number `error`. A missing file is
/// kFileNotFound here; the file layer tells a missing folder on the way (kPathNotFound) itself.
std::uint16_t IoCodeOfError(int error);

/// "Runtime error CCC at UUUU:LLLL." and CR LF.
std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line);

}  // namespace console
