// Runs a program in this console, whose own colour it makes light cyan first, and sends it a
// Ctrl-Break once a file appears, as an operator presses it at a moment of their choosing; then
// writes "helper-after" in the console's colour of that moment, as the next program in the
// console would, and ends with the program's status.
//   ctrl_break_helper TRIGGER_FILE PROGRAM [ARGUMENT...]
// The Ctrl-Break goes to the console's process group as Windows sends it. A console that
// cannot send one from a program (wine's, which sends only Ctrl-C, as SIGINT) gets it
// delivered as the system delivers every control event: a thread started in the program at
// the system's own control routine, with the event as its argument. The helper itself lets
// the Ctrl-Break pass, so that only the program answers it.

#include <windows.h>

#include <string>

namespace {

BOOL WINAPI LetPass(DWORD) {
  return TRUE;
}

// Sends `process` a Ctrl-Break; false when neither way is open.
bool SendCtrlBreak(const PROCESS_INFORMATION& process) {
  if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) return true;
  FARPROC routine = nullptr;
  for (const char* module : {"kernelbase.dll", "kernel32.dll"}) {
    const HMODULE loaded = GetModuleHandleA(module);
    if (loaded != nullptr) routine = GetProcAddress(loaded, "CtrlRoutine");
    if (routine != nullptr) break;
  }
  if (routine == nullptr) return false;
  const HANDLE thread = CreateRemoteThread(
      process.hProcess, nullptr, 0,
      reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
      reinterpret_cast<void*>(static_cast<ULONG_PTR>(CTRL_BREAK_EVENT)), 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

// One argument as CreateProcess's command line takes it back apart.
void AppendQuoted(const std::string& argument, std::string& command) {
  if (!command.empty()) command += ' ';
  command += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    command.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    command += c;
  }
  command.append(2 * backslashes, '\\');
  command += '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  SetConsoleCtrlHandler(LetPass, TRUE);
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE),
                          FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY);
  std::string command;
  for (int i = 2; i < argc; ++i) AppendQuoted(argv[i], command);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 3;
  }
  while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
    if (GetFileAttributesA(argv[1]) != INVALID_FILE_ATTRIBUTES) {
      if (!SendCtrlBreak(process)) return 4;
      break;
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  const char marker[] = "\r\nhelper-after\r\n";
  DWORD written = 0;
  WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), marker, sizeof marker - 1, &written, nullptr);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
