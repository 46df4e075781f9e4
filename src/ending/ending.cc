// The check after every operation, and the program's endings.

#include "ending/ending.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/escaped.h"
#include "console/told.h"
#include "host/codes.h"
#include "host/process.h"

namespace ending {

std::string ReasonFor(host::IoResult result) {
  std::string words = result.OwnWords();
  if (!words.empty()) return words;
  switch (result.code()) {
    case host::kPartialRecord:
      return "the file ends in a partial record";
    case host::kShortWrite:
      return "a write stored fewer bytes than given (a full disk, a quota or a size limit)";
    case host::kLockViolation:
      return "a record was held locked by another program for more than 10 s";
    case host::kSeekError:
      return "a file without positions (a pipe or a terminal), not a file of records";
    case host::kOutOfMemory:
      return "not enough memory";
    default:
      break;
  }
  words = result.SystemWords();
  if (!words.empty()) return words;
  if (result == host::kAccessDenied) return "access denied";
  return "error " + std::to_string(result.code());
}

namespace {

// The line that tells the failure on standard error, naming its file, with its line end.
std::string ToldFailure(std::string_view file, const std::string& reason) {
  std::string what;
  if (!file.empty()) what.append(console::Escaped(file)).append(": ");
  what.append(reason);
  return console::ToldLine(what).append(host::kPlainLineEnd);
}

// The ending with `status` and `report`, told by `line`. Headless the line is written at once,
// before the report and before whatever the owners put down as the ending unwinds (a preview's
// lines held for standard output), as cron mails both streams together; on a terminal it rides
// in the ending, for EndWith to write below the report once the terminal is given back.
host::Ending Told(int status, std::string report, std::string line) {
  host::Ending ending{status, std::move(report), {}};
  if (console::ScreenShown()) {
    ending.told = std::move(line);
  } else {
    host::WriteStandardError(line);
  }
  return ending;
}

// Where the last check that passed stands: the place an escaping allocation failure is told.
Unit g_last_unit = Unit::kDriver;
std::uint_least32_t g_last_line = 0;

// Ends the program with the run-time error report for `code` and exit status `code`, told by
// `told`: throws the host::Ending that says so.
[[noreturn]] void RunErrorReport(host::IoCode code, Unit unit, int line, std::string told) {
  throw Told(code,
             FormatRunErrorReport(code, static_cast<std::uint16_t>(unit),
                                  static_cast<std::uint16_t>(line)),
             std::move(told));
}

}  // namespace

// The checks after the console's operations, several a record, cost no more than a look at
// the break (and the code).
void CheckIo(Unit unit, Place where) {
  console::AnswerBreak();
  g_last_unit = unit;
  g_last_line = where.line;
}

void CheckIo(host::IoResult result, Unit unit, Place where) {
  if (result.ok()) return CheckIo(unit, where);
  CheckIo(result, unit, {}, {}, where);
}

void CheckIo(host::IoResult result, Unit unit, std::string_view file, std::string_view reason,
             Place where) {
  // A read cut short by a break fails as a short read would; the break comes first.
  console::AnswerBreak();
  if (result.ok()) {
    g_last_unit = unit;
    g_last_line = where.line;
    return;
  }
  RunErrorReport(result.code(), unit, where.line,
                 ToldFailure(file, reason.empty() ? ReasonFor(result) : std::string(reason)));
}

void CheckOutput(host::IoResult result, Unit unit, Reader reader, Place where) {
  if (!result.ok() && host::OutputReaderGone()) {
    CheckIo(unit, where);
    if (reader == Reader::kMayGo) return;
    throw host::Ending{host::kReaderGoneStatus, {}, {}};
  }
  CheckIo(result, unit, "standard output", result.SystemWords(), where);
}

namespace {

// The ending with the report for `code`, told by `reason`, for a failure that came after the
// last check that passed: the report names that check's unit and line.
host::Ending AfterTheLastCheck(host::IoCode code, const std::string& reason) {
  return Told(code,
              FormatRunErrorReport(code, static_cast<std::uint16_t>(g_last_unit),
                                   static_cast<std::uint16_t>(g_last_line)),
              ToldFailure({}, reason));
}

}  // namespace

host::Ending OutOfMemory() {
  return AfterTheLastCheck(host::kOutOfMemory, ReasonFor(host::kOutOfMemory));
}

host::Ending UnforeseenFailure(std::string_view what) {
  std::string reason = "a failure the program did not foresee";
  if (!what.empty()) reason.append(": ").append(console::Escaped(what));
  return AfterTheLastCheck(host::kGeneralFailure, reason);
}

int StatusOfTheException() {
  try {
    throw;
  } catch (const host::Ending& ending) {
    return ending.status;
  } catch (const std::bad_alloc&) {
    return host::kOutOfMemory;
  } catch (...) {
    return host::kGeneralFailure;
  }
}

host::Ending EndingOfTheException() {
  const int status = StatusOfTheException();
  std::string what;
  try {
    throw;
  } catch (const host::Ending& ending) {
    return ending;
  } catch (const std::exception& failure) {
    what = failure.what();
  } catch (...) {
    // No words of its own.
  }
  return status == host::kOutOfMemory ? OutOfMemory() : UnforeseenFailure(what);
}

void EndWith(const host::Ending& ending) {
  console::StopConsole();
  // A report that cannot be written has nowhere else to go; its status still tells.
  if (!ending.report.empty()) (void)host::WriteStandardOutput(ending.report);
  // A break tells nothing: not even the lines held for the ending.
  if (ending.status != host::kBreakStatus) console::WriteHeldTold();
  // The ending's own line comes below the report and what was told before it.
  if (!ending.told.empty()) host::WriteStandardError(ending.told);
  // Last, what every ending tells, a break too: the journal that takes a pass back.
  console::WriteToldAtEveryEnding();
  host::EndProcess(ending.status);
}

std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line) {
  char text[48];
  (void)std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", code % 1000u, unit,
                      line);
  return text;
}

}  // namespace ending
