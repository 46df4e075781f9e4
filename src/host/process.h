#pragma once
// The process as the program uses it: its arguments, its standard streams, the break flag
// that signals and the break key set, sleeping, and its end.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/codes.h"

namespace host {

using Clock = std::chrono::steady_clock;

/// The program's arguments after its name, as 8-bit texts: on POSIX as the program got them;
/// on Windows taken from the UTF-16 command line and turned into the console's OEM code page,
/// but for a word that starts with a dash that is not ASCII (U+2010 to U+2015, U+2212, U+FE58,
/// U+FE63, U+FF0D) and a letter, a pasted option, which comes in UTF-8 as on POSIX.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

/// Opens the null device on each of the standard descriptors that is closed, so that no file
/// the program opens later can take their place and receive what is meant for them.
void GuardStandardStreams();
/// True where standard input is a terminal (on Windows a console), false where it is a pipe, a
/// file or the null device.
bool StandardInputIsATerminal();
/// Writes `bytes` to standard output, past the console: kOk, or the code of the refusal (a
/// full disk, a closed descriptor, also one that GuardStandardStreams put the null device
/// on), with the system's error.
IoResult WriteStandardOutput(std::string_view bytes);
/// True once a write to standard output was refused because nobody reads it any more: the
/// reader of its pipe went away (`talquil --dry-run ... | head`, a pager quit early).
bool OutputReaderGone();
/// The exit status of a run that ended because its reader went away: what a shell shows for a
/// program that SIGPIPE ended (128 + 13) on POSIX, where EndProcess ends it so; DOS's code for
/// a pipe that has been ended on Windows.
#ifdef _WIN32
inline constexpr int kReaderGoneStatus = 109;
#else
inline constexpr int kReaderGoneStatus = 141;
#endif
/// Writes `bytes` to standard error, past the console.
void WriteStandardError(std::string_view bytes);
/// How the system ends a line of plain text on the standard streams.
#ifdef _WIN32
inline constexpr std::string_view kPlainLineEnd = "\r\n";
#else
inline constexpr std::string_view kPlainLineEnd = "\n";
#endif

/// Makes SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and closing the console)
/// request a break, unless the program was started with them ignored. A file size limit or a
/// closed standard output then shows as failed writes instead of ending the program.
void WatchForBreaks();
#ifndef _WIN32
/// True when the program was started with signal `sig` ignored (nohup, a shell's background
/// job): such a signal stays ignored.
bool InheritedAsIgnored(int sig);
/// Sends the program signal `sig` with the system's own action for it, unblocked: a stop stops
/// it, SIGPIPE ends it, whatever it was started with or set to catch.
void RaiseWithItsOwnAction(int sig);
#endif
/// True once a break has been requested.
bool BreakRequested();
/// Requests a break, as the break key does.
void RequestBreak();

/// What ReadStandardInputByte and a terminal's byte reads give besides a byte 0-255.
constexpr int kByteTimedOut = -1;
constexpr int kByteEnded = -2;        // no more input (end of file, a hung-up line)
constexpr int kByteBroken = -3;       // a break was requested while waiting
constexpr int kByteInterrupted = -4;  // something happened to the terminal

/// The next byte of standard input, waiting at most `timeout_ms` (negative: as long as it
/// takes); a break ends the wait.
int ReadStandardInputByte(int timeout_ms);
#ifndef _WIN32
/// The next byte of descriptor `fd` (opened non-blocking or not), waiting at most `timeout_ms`
/// (negative: as long as it takes) in short slices. A break ends the wait, and so does
/// `interrupted()` returning true (kByteInterrupted); both are looked at before every slice,
/// so one that came just before the wait is still seen at once.
int ReadByteFrom(int fd, int timeout_ms, const std::function<bool()>& interrupted = {});
#endif
/// The whole milliseconds left until `deadline`; 0 once it has passed.
int MsUntil(Clock::time_point deadline);
/// Sleeps until `deadline`; a break ends the sleep early.
void SleepUntil(Clock::time_point deadline);

/// The time now in UTC, as ISO 8601 gives it: "2026-12-25T17:40:00Z".
std::string UtcTimestamp();
/// The time `when` in UTC, in the same form, to the second.
std::string UtcTimestamp(std::chrono::system_clock::time_point when);

/// This process's number, as the system gives it to other programs (a pid).
unsigned long ProcessNumber();
/// The machine's own name (its host name), "" where the system gives none.
std::string MachineName();
/// Whether a process of number `number` runs on this machine now (one of another account's
/// counts) and is the one that ran at `running_at`: false once it has ended (also while its
/// parent has not yet heard of its end), and false for a
/// process started since, which took the number of one that ended (after a restart of the
/// machine, say). Where the system does not say when a process started, or no `running_at` is
/// given, any process of that number is the one.
bool ProcessRunning(unsigned long number,
                    std::optional<std::chrono::sys_seconds> running_at = std::nullopt);
/// The time a UtcTimestamp stands for, or nothing where `text` is not one.
std::optional<std::chrono::sys_seconds> TimeOfUtcTimestamp(std::string_view text);

/// How the program ends, thrown from where it ends (a failed check, a break) and caught in
/// the one place that ends the program: the exit status, the report for standard output, if
/// any, and the line that tells why on standard error, with its line end, where it is written
/// once the terminal is given back (else ""). The rule of where the program may end stands in
/// ending/ending.h.
struct Ending {
  int status = 0;
  std::string report;
  std::string told;
};

/// Ends the process with `status`, at once: only the one place that ends the program after
/// unwinding calls it. With kReaderGoneStatus on POSIX the process ends by SIGPIPE, as any
/// filter ends whose reader went away (`ls | head`): quietly, and as scripts expect it.
[[noreturn]] void EndProcess(int status);

}  // namespace host
