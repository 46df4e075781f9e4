#pragma once
// The check that follows every file and console operation, and the ways the program ends: the
// terminal brought up to date and given back, then the run-time error report (if any) on
// standard output, then the exit status.
//
// Where the program may end: at every check, and at every console write and key read, which
// act on a break at once (the console's own header says so). Neither returns then: a
// host::Ending is thrown, and unwinds to driver::RunToTheEnd, so that every owner on the way
// lets go (a temporary file removes itself, a file closes). So nothing that can end the program
// may run in a destructor, a noexcept function or a signal handler.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/codes.h"
#include "host/process.h"

namespace ending {

/// The source units that check; with the line, the report names the failing call.
enum class Unit : std::uint16_t {
  kScreens = 1,  // the banner and the end screens
  kSettingsFile = 2,
  kConfigMode = 3,
  kGrantPoints = 4,
  kConsole = 5,
  kStatusPanel = 6,
  kDriver = 7,
  kPreview = 8,
  kUndo = 9,
};

/// Where a call stands in the program's source, as the report names it: the line of the call,
/// which the compiler fills in where Here() is a default argument. (std::source_location
/// holds the same, but the clang that builds the fuzzers and runs clang-tidy cannot give it.)
struct Place {
  static constexpr Place Here(int line = __builtin_LINE()) { return Place{line}; }
  int line = 0;
};

/// Acts on a break first (the program ends as after a break); then, when `result` is a
/// failure, ends the program with the run-time error report for its code, naming `unit` and
/// the line of `where`, which is the calling line unless given. The one place where a code
/// becomes the program's status.
///
/// The failure is told on standard error too, headless before the report (nobody sees the
/// screen), on a terminal once it is given back: "talquil: FILE: REASON". FILE is `file`, the
/// name of the file the call was about as it was opened, where one is given. REASON is
/// `reason` where the result alone would not say it (which record, whether a cut write was put
/// back), else the result's own words, else the program's words for its own codes, else the
/// system's. The report and the exit status stay as they are.
void CheckIo(host::IoResult result, Unit unit, Place where = Place::Here());
void CheckIo(host::IoResult result, Unit unit, std::string_view file, std::string_view reason = {},
             Place where = Place::Here());
/// The words a told line gives for the failure `result` where no reason is given: its own,
/// else the program's for its own codes, else the system's.
std::string ReasonFor(host::IoResult result);
/// The check after a console operation, which has no code of its own: it acts on a break.
void CheckIo(Unit unit, Place where = Place::Here());

/// What standard output is to a run: the run's product (a preview's lines, the help), or an
/// account of work that goes on without anyone reading it (an undo's list of what it put back,
/// whose put-backs must all be made whatever its reader does).
enum class Reader { kNeeded, kMayGo };
/// The check after a write on standard output (`result`): as CheckIo, the failure told as
/// standard output's, except where its reader went away (a pipe into `head`, a pager quit
/// early), which is no failure of the program. Then a run whose reader is `kNeeded` ends
/// quietly, as a filter does (host::kReaderGoneStatus, no report, nothing told), and one whose
/// reader `kMayGo` goes on.
void CheckOutput(host::IoResult result, Unit unit, Reader reader, Place where = Place::Here());

/// The ending for "not enough memory" (an allocation failure that escaped), naming the unit and
/// line of the last check that passed: it happened after it. Its told line is written headless,
/// and rides in the ending on a terminal.
host::Ending OutOfMemory();
/// The ending for an exception that escaped and is neither an ending nor an allocation
/// failure, `what` its own words where it has any: the report for host::kGeneralFailure,
/// naming the last check that passed as OutOfMemory does, so that the run is never taken for
/// done. Its told line is written as OutOfMemory's is.
host::Ending UnforeseenFailure(std::string_view what);
/// The exit status that the exception being handled ends the program with: an ending's own,
/// host::kOutOfMemory for an allocation failure, host::kGeneralFailure for anything else. The
/// one place where an exception becomes a status; only inside a catch.
int StatusOfTheException();
/// The ending for the exception being handled, with StatusOfTheException's status: the ending
/// itself, OutOfMemory's, or UnforeseenFailure's with the exception's own words. Only inside a
/// catch.
host::Ending EndingOfTheException();
/// The one place that ends the program, once the ending has unwound to it: the terminal
/// brought up to date and given back, then the report on standard output if there is one,
/// then the told lines held for a terminal (none after a break), then the ending's own told
/// line, then the exit with the ending's status.
[[noreturn]] void EndWith(const host::Ending& ending);

/// "Runtime error CCC at UUUU:LLLL." and CR LF.
std::string FormatRunErrorReport(std::uint16_t code, std::uint16_t unit, std::uint16_t line);

}  // namespace ending
