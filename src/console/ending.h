#pragma once
// The check that follows every file and console operation, and the one way the program ends:
// the terminal brought up to date and given back, then the run-time error report (if any) on
// standard output, then the exit status.

#include <cstdint>

namespace console {

/// The source units that call CheckIo; with the line, the report names the failing call.
enum class Unit : std::uint16_t {
  kScreens = 1,  // the banner and the end screens
  kSettingsFile = 2,
  kConfigMode = 3,
  kGrantPoints = 4,
  kConsole = 5,
};

/// Ends the program with the run-time error report when IoStatus is not 0. `line` is the
/// calling line, which the compiler fills in.
void CheckIo(Unit unit, int line = __builtin_LINE());

/// Ends the program: terminal up to date and restored, then exit with `status`.
[[noreturn]] void EndProgram(int status);
/// Ends the program with the run-time error report for `code` and exit status `code`.
[[noreturn]] void RunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line);

}  // namespace console
