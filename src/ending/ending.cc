#include "ending/ending.h"

#include <cstdio>

#include "console/console.h"
#include "host/process.h"

namespace ending {

std::uint16_t TakeIoStatus() {
  const std::uint16_t status = IoStatus;
  IoStatus = host::kOk;
  return status;
}

void CheckIo(host::IoCode code, Unit unit, int line) {
  // A read cut short by a break fails as a short read would; the break comes first.
  console::AnswerBreak();
  if (code != host::kOk) IoStatus = code;
  if (IoStatus == host::kOk) return;
  RunErrorReport(IoStatus, unit, line);
}

void EndProgram(int status) {
  console::StopConsole();
  host::EndProcess(status);
}

void RunErrorReport(std::uint16_t code, Unit unit, int line) {
  console::StopConsole();
  host::WriteStandardOutput(FormatRunErrorReport(code, static_cast<std::uint16_t>(unit),
                                                 static_cast<std::uint16_t>(line)));
  host::EndProcess(code);
}

std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line) {
  char text[48];
  (void)std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", code % 1000u, unit,
                      line);
  return text;
}

}  // namespace ending
