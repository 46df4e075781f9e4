// The files of Windows: the one place besides the console back end that knows Win32 handles.
// Names are the program's 8-bit texts in the console's OEM code page, turned into UTF-16 only
// to open files. Windows' own error numbers are the program's codes for 2 to 8.

#include <windows.h>

#include <cstdlib>

#include "console/host_file.h"
#include "console/io_status.h"
#include "console/terminal.h"

namespace console {
namespace {

// Milliseconds between two looks at an empty pipe, and so about the longest delay before a break
// is seen there.
constexpr int kWaitSliceMs = 50;

// The class keeps its file as an int, and a handle fits in one because Windows uses only the low
// 32 bits of it, sign-extended. INVALID_HANDLE_VALUE is -1 and so matches the mark for a closed
// file.
HANDLE Handle(int fd) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}
int Descriptor(HANDLE h) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}

std::wstring Wide(const std::string& text, unsigned code_page = CP_OEMCP) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  // Otherwise the first call measures and the second converts.
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const wchar_t* text, unsigned code_page = CP_OEMCP) {
  // The length -1 makes the count include the final NUL: "ab" gives 3, of which 2 are kept below.
  // A count of 0 is a failure and 1 is empty text.
  const int n = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, text, -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(n - 1));
  return narrow;
}

// The program's code for the Windows error `error`.
std::uint16_t CodeOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    // Names that Windows cannot parse at all count as a path that was not found.
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return kInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return kSeekError;
    // A full disk is reported as a short write, the same code that WriteAll gives when nothing
    // more is taken.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kShortWrite;
    default:
      return kGeneralFailure;
  }
}

// Must follow the failed call at once, before another Windows call replaces the last error.
std::uint16_t LastCode() {
  return CodeOf(GetLastError());
}

// Tells files that have positions from pipes and consoles; Seek and Position ask it first.
bool OnDisk(HANDLE h) {
  return GetFileType(h) == FILE_TYPE_DISK;
}

ExitHook g_exit_hook = nullptr;

}  // namespace

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  // Assigning an object to itself must not close the handle it is about to keep.
  if (this != &other) {
    if (fd_ >= 0) CloseHandle(Handle(fd_));
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HostFile::~HostFile() {
  if (fd_ >= 0) CloseHandle(Handle(fd_));
}

std::uint16_t HostFile::Open(const std::string& name, FileAccess access) {
  if (name.find('\0') != std::string::npos) return kFileNotFound;
  const DWORD rights = access == FileAccess::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Shared for reading and writing, so that the board may keep the file open meanwhile.
  const HANDLE h = CreateFileW(Wide(name).c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastCode();
  // Closed only after the new file has opened, so a refusal leaves the old one in use.
  if (fd_ >= 0) CloseHandle(Handle(fd_));
  fd_ = Descriptor(h);
  return 0;
}

std::uint16_t HostFile::Rewrite(const std::string& name, unsigned) {
  // Others may read the file while it is being written, but not write to it. The permission bits
  // are unused here.
  const HANDLE h = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastCode();
  if (fd_ >= 0) CloseHandle(Handle(fd_));
  fd_ = Descriptor(h);
  return 0;
}

std::uint16_t HostFile::CreateTemporary(const std::string& prefix, unsigned, std::string& name) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // The suffix is the tick count, moved on by 7919 for each try, modulo a million: at tick
    // 5000000 the first try ends in .0 and the second in .7919.
    const std::string candidate =
        prefix + "." + std::to_string((GetTickCount() + attempt * 7919u) % 1000000u);
    // CREATE_NEW refuses a name that is taken, so no existing file is overwritten. Only that
    // refusal leads to another try; other errors end the search.
    const HANDLE h = CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (fd_ >= 0) CloseHandle(Handle(fd_));
      fd_ = Descriptor(h);
      name = candidate;
      return 0;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return LastCode();
  }
  return kGeneralFailure;
}

std::uint16_t HostFile::Read(std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  if (into.empty() || BreakRequested()) return 0;
  const HANDLE h = Handle(fd_);
  // ReadFile on an empty pipe would block and not notice a break, so the pipe is peeked at until
  // it holds something.
  if (GetFileType(h) == FILE_TYPE_PIPE) {
    // A pipe with nothing in it yet: wait for it, looking at the break.
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
        // A broken pipe means that the writer has closed its end. That is the normal end of the
        // data: success with `got` at 0.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : LastCode();
      }
      if (available > 0) break;
      if (BreakRequested()) return 0;
      Sleep(kWaitSliceMs);
    }
  }
  DWORD n = 0;
  if (!ReadFile(h, into.data(), static_cast<DWORD>(into.size()), &n, nullptr)) {
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : LastCode();
  }
  got = n;
  return 0;
}

std::uint16_t HostFile::WriteAll(std::string_view bytes, std::size_t* stored) {
  if (stored != nullptr) *stored = 0;
  while (!bytes.empty()) {
    DWORD n = 0;
    const BOOL written =
        WriteFile(Handle(fd_), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    // Counted before the result is checked, so bytes stored by a call that then failed are
    // included.
    if (stored != nullptr) *stored += n;
    if (!written) return LastCode();
    // Success without progress would otherwise repeat this loop forever.
    if (n == 0) return kShortWrite;
    bytes.remove_prefix(n);
  }
  return 0;
}

// A Windows file has no owner and group that this program would have to keep.
std::uint16_t HostFile::TakeOwnership(const FileFacts&) {
  return 0;
}

std::uint16_t HostFile::Seek(std::int64_t position) {
  // The kind of handle is checked first because SetFilePointerEx is not meant for pipes and
  // consoles. The code is the one that ESPIPE gives on POSIX.
  if (!OnDisk(Handle(fd_))) return kSeekError;
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(Handle(fd_), to, nullptr, FILE_BEGIN)) return LastCode();
  return 0;
}

std::uint16_t HostFile::Position(std::int64_t& position) {
  if (!OnDisk(Handle(fd_))) return kSeekError;
  LARGE_INTEGER zero{};
  LARGE_INTEGER at{};
  // A move by zero from the current place returns the position and changes nothing.
  if (!SetFilePointerEx(Handle(fd_), zero, &at, FILE_CURRENT)) return LastCode();
  position = at.QuadPart;
  return 0;
}

std::uint16_t HostFile::Size(std::int64_t& size) {
  LARGE_INTEGER s{};
  if (!GetFileSizeEx(Handle(fd_), &s)) return LastCode();
  size = s.QuadPart;
  return 0;
}

bool HostFile::MarkedReadOnly() {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(Handle(fd_), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::uint16_t HostFile::Sync() {
  // FlushFileBuffers needs a handle with write access, so a file opened with kRead is refused
  // here.
  if (!FlushFileBuffers(Handle(fd_))) return LastCode();
  return 0;
}

std::uint16_t HostFile::Close() {
  const HANDLE h = Handle(fd_);
  // Forgotten before the close, so that the destructor does not close the handle a second time,
  // even when this close fails.
  fd_ = -1;
  if (!CloseHandle(h)) return LastCode();
  return 0;
}

FileFacts InspectFile(const std::string& name) {
  FileFacts facts;
  const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
  // Any failure counts as not existing. For a file that is found, the mode, owner, group and link
  // count keep their defaults, as only the attributes are read.
  if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
  facts.exists = true;
  facts.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.marked_read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.writable = !facts.marked_read_only;
  return facts;
}

std::string FollowLinks(const std::string& name) {
  return name;
}

std::string FolderOf(const std::string& name) {
  // The colon counts as a separator, so C:a.cfg gives C: and a name added to it still refers to
  // that drive's current folder.
  const std::size_t at = name.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : name.substr(0, at + 1);
}

unsigned NewFileMode() {
  // Rewrite and CreateTemporary ignore the mode on this system, so its value has no effect there.
  return 0;
}

std::uint16_t MoveIntoPlace(const std::string& from, const std::string& to) {
  // The first flag allows `to` to exist already; the second holds the call back until the move has
  // reached the disk. A move to another volume fails, as copying is not allowed for.
  if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastCode();
  }
  return 0;
}

void RemoveFile(const std::string& name) {
  DeleteFileW(Wide(name).c_str());
}

// Nothing to do here, since MoveIntoPlace already writes its change of names through.
void SyncFolder(const std::string&) {}

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Starts at 1 to leave out the program's name. Characters that the OEM code page lacks come out
  // as a substitute.
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  // The array and its strings are one block, released by this single call.
  LocalFree(wide);
  return arguments;
}

// Standard handles are looked up through GetStdHandle, not by the fixed numbers 0 to 2 that a
// newly opened file could take.
void GuardStandardStreams() {}

namespace {

void WriteAllTo(DWORD which, std::string_view bytes) {
  const HANDLE out = GetStdHandle(which);
  // A program without a console may have no such handle; the bytes are then dropped, as there is
  // nowhere to report it.
  while (!bytes.empty() && out != nullptr && out != INVALID_HANDLE_VALUE) {
    DWORD n = 0;
    if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) {
      return;
    }
    bytes.remove_prefix(n);
  }
}

}  // namespace

void WriteStandardOutput(std::string_view bytes) {
  WriteAllTo(STD_OUTPUT_HANDLE, bytes);
}

void WriteStandardError(std::string_view bytes) {
  WriteAllTo(STD_ERROR_HANDLE, bytes);
}

void SetExitHookForTests(ExitHook hook) {
  g_exit_hook = hook;
}

void EndProcess(int status) {
  // The hook leaves by throwing, so ExitProcess is reached only when none is set.
  if (g_exit_hook != nullptr) g_exit_hook(status);
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace console
