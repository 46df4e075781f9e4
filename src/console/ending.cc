#include "console/ending.h"

#include "console/console.h"
#include "console/host_file.h"
#include "console/io_status.h"

namespace console {

void CheckIo(Unit unit, int line) {
  // A read cut short by a break fails as a short read would; the break comes first.
  AnswerBreak();
  if (IoStatus == 0) return;
  RunErrorReport(IoStatus, static_cast<std::uint16_t>(unit), static_cast<std::uint16_t>(line));
}

void EndProgram(int status) {
  StopConsole();
  EndProcess(status);
}

void RunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line) {
  StopConsole();
  WriteStandardOutput(FormatRunErrorReport(code, unit, line));
  EndProcess(code);
}

}  // namespace console
