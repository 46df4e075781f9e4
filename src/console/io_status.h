#pragma once
// The outcome of the last file or console operation, the check that follows each one, and the
// one way the program ends: terminal brought up to date and restored, then the run-time error
// report (if any) on standard output, then the exit status.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace console {

/// 0 while operations succeed; a failing operation sets it to its code.
inline std::uint16_t IoStatus = 0;

/// Run-time codes of the program's own, beside the operating system's error numbers.
constexpr std::uint16_t kPartialRecord = 100;
constexpr std::uint16_t kShortWrite = 101;
constexpr std::uint16_t kFileNotBound = 102;
constexpr std::uint16_t kFileNotOpen = 103;
constexpr std::uint16_t kGeneralFailure = 162;
/// The exit status after a break.
constexpr int kBreakStatus = 255;

/// Ends the program with the run-time error report when IoStatus is not 0. `unit` numbers the
/// calling source file, so with the line the report names the failing call's place.
void CheckIo(std::uint16_t unit, std::source_location where = std::source_location::current());
/// Returns IoStatus and resets it to 0.
std::uint16_t TakeIoStatus();

/// The code for a refused request with the operating system's `error`. For a file that does
/// not exist, `path` tells a missing file (2) from a missing directory on its way (3).
std::uint16_t IoCodeOfError(int error, std::string_view path = {});

/// Writes all of `bytes` to descriptor `fd`, going on after interruptions. 0 when all were
/// stored; else the failure's code, 101 when fewer bytes were stored than given.
std::uint16_t WriteAll(int fd, std::string_view bytes);

/// "Runtime error CCC at UUUU:LLLL." and CR LF.
std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line);

/// Ends the program: terminal up to date and restored, then exit with `status`.
[[noreturn]] void EndProgram(int status);
/// Ends the program with the run-time error report for `code` and exit status `code`.
[[noreturn]] void RunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line);

}  // namespace console
