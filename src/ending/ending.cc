// The check after every operation, and the program's endings.

#include "ending/ending.h"

#include <cstdio>

#include "console/console.h"
#include "host/process.h"

namespace ending {
namespace {

// The code of the last failed operation that reached a check; kOk while operations succeed.
host::IoCode IoStatus = host::kOk;

// Where the last check that passed stands: the place an escaping allocation failure is told.
Unit last_unit = Unit::kDriver;
std::uint_least32_t last_line = 0;

}  // namespace

void CheckIo(host::IoCode code, Unit unit, std::source_location where) {
  // A read cut short by a break fails as a short read would; the break comes first.
  console::AnswerBreak();
  if (code != host::kOk) IoStatus = code;
  if (IoStatus == host::kOk) {
    last_unit = unit;
    last_line = where.line();
    return;
  }
  RunErrorReport(IoStatus, unit, static_cast<int>(where.line()));
}

void EndProgram(int status) {
  console::StopConsole();
  host::EndProcess(status);
}

void RunErrorReport(host::IoCode code, Unit unit, int line) {
  console::StopConsole();
  host::WriteStandardOutput(FormatRunErrorReport(code, static_cast<std::uint16_t>(unit),
                                                 static_cast<std::uint16_t>(line)));
  host::EndProcess(code);
}

void ReportOutOfMemory() {
  RunErrorReport(host::kOutOfMemory, last_unit, static_cast<int>(last_line));
}

std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line) {
  char text[48];
  (void)std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", code % 1000u, unit,
                      line);
  return text;
}

}  // namespace ending
