#pragma once
// The check that follows every file and console operation, and the ways the program ends: the
// terminal brought up to date and given back, then the run-time error report (if any) on
// standard output, then the exit status.

#include <cstdint>
#include <string>

#include "host/codes.h"

namespace ending {

/// The code of the last failed operation that reached a check; kOk while operations succeed.
inline std::uint16_t IoStatus = host::kOk;

/// Returns IoStatus and resets it to kOk.
std::uint16_t TakeIoStatus();

/// The source units that call CheckIo; with the line, the report names the failing call.
enum class Unit : std::uint16_t {
  kScreens = 1,  // the banner and the end screens
  kSettingsFile = 2,
  kConfigMode = 3,
  kGrantPoints = 4,
  kConsole = 5,
  kStatusPanel = 6,
};

/// Acts on a break first (the program ends as after a break); then, when `code` is not kOk,
/// sets IoStatus to it and ends the program with the run-time error report. The one place
/// where a code reaches IoStatus. `line` is the calling line, which the compiler fills in.
void CheckIo(host::IoCode code, Unit unit, int line = __builtin_LINE());
/// The check after a console operation, which has no code of its own: it acts on a break.
inline void CheckIo(Unit unit, int line = __builtin_LINE()) {
  CheckIo(host::kOk, unit, line);
}

/// Ends the program with `status`: the terminal brought up to date and given back first.
[[noreturn]] void EndProgram(int status);
/// Ends the program with the run-time error report for `code` and exit status `code`.
[[noreturn]] void RunErrorReport(std::uint16_t code, Unit unit, int line);

/// "Runtime error CCC at UUUU:LLLL." and CR LF.
std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line);

}  // namespace ending
