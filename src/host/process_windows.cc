// The process on Windows: arguments, standard handles, the console's control events as the
// break, sleeping with a fine timer, and the end.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <timeapi.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/process.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
// SDK headers that lack the flag still compile; whether the running system knows it shows only
// when SleepUntil creates its timer.
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace host {
namespace {

volatile LONG g_break = 0;
HANDLE g_break_event = nullptr;
// A write to standard output found nobody reading it.
bool g_reader_gone = false;

// The flag is set before the event, so a thread woken by the event already finds BreakRequested
// true. Nothing here clears either one.
void NoteBreak() {
  InterlockedExchange(&g_break, 1);
  if (g_break_event) SetEvent(g_break_event);
}

// Windows calls this on a thread of its own, hence the interlocked flag.
BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      NoteBreak();
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // The window goes: give the program a moment to give the console back and end.
      NoteBreak();
      // Windows ends the process once this handler returns, so the sleep is what leaves the other
      // threads time.
      Sleep(2000);
      return TRUE;
    default:
      return FALSE;
  }
}

std::string Narrow(const wchar_t* text, UINT code_page) {
  const int n = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text, -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(n - 1));
  return narrow;
}

// Whether `c` is a dash that is not ASCII: U+2010 to U+2015, U+2212, and the small and
// fullwidth ones of East Asian texts, U+FE58, U+FE63, U+FF0D.
bool IsOtherDash(wchar_t c) {
  return (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0xFE58 || c == 0xFE63 || c == 0xFF0D;
}

// Whether `word` starts with a run of dashes, one of them not ASCII, and a letter after it: an
// option pasted from a text that turned its "--" into another dash (—dry-run).
bool StartsWithPastedDash(const wchar_t* word) {
  bool other = false;
  for (; *word == L'-' || IsOtherDash(*word); ++word) other = other || *word != L'-';
  return other && ((*word >= L'a' && *word <= L'z') || (*word >= L'A' && *word <= L'Z'));
}

IoResult WriteAllTo(DWORD which, std::string_view bytes) {
  const HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return IoResult::Refused(ERROR_INVALID_HANDLE);
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
      return IoResult::Refused(static_cast<long>(GetLastError()));
    }
    // A write that succeeds but takes nothing would otherwise loop for ever.
    if (n == 0) return kShortWrite;
    bytes.remove_prefix(n);
  }
  return kOk;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    // Such a word is handed in UTF-8, as POSIX hands it, for the command line's reader to
    // refuse: the console's code page has no such dash and would make it "-" or "?", and so
    // the word an option or an ignored argument.
    arguments.push_back(Narrow(wide[i], StartsWithPastedDash(wide[i]) ? CP_UTF8 : CP_OEMCP));
  }
  LocalFree(wide);
  return arguments;
}

void GuardStandardStreams() {}

bool StandardInputIsATerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

IoResult WriteStandardOutput(std::string_view bytes) {
  // Nobody will read what comes after: it is not written, and fails as the first write did.
  if (g_reader_gone) return IoResult::Refused(ERROR_NO_DATA);
  const IoResult result = WriteAllTo(STD_OUTPUT_HANDLE, bytes);
  // The pipe is being closed (its reader went away), or was; wine says it is not connected.
  const DWORD error = GetLastError();
  if (!result.ok() &&
      (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)) {
    g_reader_gone = true;
  }
  return result;
}

bool OutputReaderGone() {
  return g_reader_gone;
}

void WriteStandardError(std::string_view bytes) {
  (void)WriteAllTo(STD_ERROR_HANDLE, bytes);  // nowhere to report to
}

void WatchForBreaks() {
  // The event exists before the handler that sets it is registered. It is manual-reset, so after a
  // break every later wait on it returns at once.
  if (g_break_event == nullptr) g_break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

bool BreakRequested() {
  // Swapping 0 for 0 changes nothing; it is an atomic read.
  return InterlockedCompareExchange(&g_break, 0, 0) != 0;
}

void RequestBreak() {
  NoteBreak();
}

int ReadStandardInputByte(int timeout_ms) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return kByteEnded;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (BreakRequested()) return kByteBroken;
    if (GetFileType(in) == FILE_TYPE_PIPE) {
      DWORD available = 0;
      if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) {
        // The writer is gone and every byte it wrote was read: the end of the answers.
        if (GetLastError() == ERROR_BROKEN_PIPE) return kByteEnded;
        // A pipe that cannot be looked into (wine's, from a Linux program: ERROR_NOT_SUPPORTED)
        // still holds the answers: its next byte is waited for, as from a file.
        available = 1;
      }
      if (available == 0) {
        if (timeout_ms >= 0 && Clock::now() >= deadline) return kByteTimedOut;
        Sleep(10);
        continue;
      }
    }
    unsigned char b = 0;
    DWORD n = 0;
    if (!ReadFile(in, &b, 1, &n, nullptr) || n == 0) return kByteEnded;
    return b;
  }
}

// Waits with a timer finer than the clock's tick.
void SleepUntil(Clock::time_point deadline) {
  static HANDLE timer = [] {
    HANDLE fine = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS);
    if (fine != nullptr) return fine;
    // Older systems: a plain timer, with the clock's tick made 1 ms for the program's run.
    timeBeginPeriod(1);
    return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  while (!BreakRequested()) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    const auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100;
    if (timer != nullptr) {
      LARGE_INTEGER due{};
      // With 1.5 ms left, units is 15000 and the due time -15000. Under 100 ns units is 0, raised
      // to 1 because only a negative value is relative.
      due.QuadPart = -static_cast<LONGLONG>(units > 0 ? units : 1);  // relative, 100 ns units
      SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
      const HANDLE both[2] = {timer, g_break_event};
      // A break ends the wait early; the loop then rechecks both the flag and the clock.
      WaitForMultipleObjects(g_break_event ? 2 : 1, both, FALSE, INFINITE);
    } else {
      Sleep(1);
    }
  }
}

void EndProcess(int status) {
  // Destructors of objects still on the stack do not run.
  ExitProcess(static_cast<UINT>(status));
}

unsigned long ProcessNumber() {
  return GetCurrentProcessId();
}

std::string MachineName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return {};
  return std::string(name, size);
}

bool ProcessRunning(unsigned long number, std::optional<std::chrono::sys_seconds> running_at) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, number);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (running && running_at && GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    // 100 ns steps since 1601; a process started since `running_at` took a number that ended.
    const auto steps =
        (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    constexpr std::int64_t kFrom1601To1970 = 11644473600;
    const std::chrono::sys_seconds started{
        std::chrono::seconds{static_cast<std::int64_t>(steps / 10000000) - kFrom1601To1970}};
    running = started <= *running_at + std::chrono::seconds{1};
  }
  CloseHandle(process);
  return running;
}

}  // namespace host
