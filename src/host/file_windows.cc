// The files of Windows: the one place besides the console back end that knows Win32 handles.
// Names are the program's 8-bit texts in the console's OEM code page, turned into UTF-16 only
// to open files. A refusal carries Windows' own error number; codes_windows.cc maps it to the
// program's code.

#include <windows.h>

#include <cstdlib>

#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/process.h"

namespace host {
namespace {

// Wraps one Win32 handle per HostFile and adds free functions that work on names. The opening and
// creating methods pass a new handle to Adopt, and reads, writes, locks and queries then use
// handle_ until Close. Failures come back as an IoResult, mostly through LastRefusal, which reads
// the thread's last error. Read and WriteAll move the handle's position, while ReadAt and
// WriteAllAt put it back through Position and Seek. Concepts that Windows lacks, such as owners
// and unnamed files, are answered with fixed results.
constexpr int kWaitSliceMs = 50;

// Converts in two passes: the first only asks for the length, the second fills the string. Empty
// text returns early because MultiByteToWideChar treats a length of 0 as an error. The length is
// passed explicitly, so no terminating NUL is counted.
std::wstring Wide(const std::string& text, unsigned code_page = CP_OEMCP) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// Must run straight after the failed call, since a further Win32 call may overwrite the last
// error.
IoResult LastRefusal() {
  return IoResult::Refused(static_cast<long>(GetLastError()));
}

bool OnDisk(HANDLE h) {
  return GetFileType(h) == FILE_TYPE_DISK;
}

}  // namespace

// Takes ownership of the handle and closes the one held before. Callers come here only after a
// successful open, so a refused open leaves the earlier file in place.
void HostFile::Adopt(NativeHandle handle) {
  if (handle_ != kNoHandle) CloseHandle(handle_);
  handle_ = handle;
}

IoResult HostFile::Open(const std::string& name, FileAccess access) {
  // c_str() would end at an embedded NUL, so "a\0b" would open the file "a" instead.
  if (name.find('\0') != std::string::npos) return kFileNotFound;
  const DWORD rights = access == FileAccess::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Shared for reading and writing, so that the board may keep the file open meanwhile.
  const HANDLE h = CreateFileW(Wide(name).c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastRefusal();
  Adopt(h);
  return kOk;
}

IoResult HostFile::OpenThroughOwnLinks(const std::string& name, FileAccess access) {
  // The program keeps no owners of files here (see kFilesHaveOwners): what a link there
  // stands for is trusted as its file is.
  return Open(name, access);
}

IoResult HostFile::OpenUnfollowed(const std::string& name, FileAccess access) {
  if (name.find('\0') != std::string::npos) return kFileNotFound;
  const DWORD rights = access == FileAccess::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // The reparse point itself is opened, not what it stands for, and then refused.
  const HANDLE h =
      CreateFileW(Wide(name).c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastRefusal();
  Adopt(h);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    Adopt(kNoHandle);
    return {kAccessDenied, kLinkOnTheWay};
  }
  return kOk;
}

IoResult HostFile::CreateOrTruncate(const std::string& name, unsigned) {
  const HANDLE h = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastRefusal();
  Adopt(h);
  return kOk;
}

// CREATE_NEW refuses a name that already exists, so no earlier content is lost.
IoResult HostFile::CreateNewWrittenThrough(const std::string& name, unsigned) {
  const HANDLE h =
      CreateFileW(Wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastRefusal();
  Adopt(h);
  return kOk;
}

IoResult HostFile::CreateNewToBeNamed(const std::string& name, unsigned mode,
                                      std::string& made_as) {
  // Windows has no file without a name: it is made under its name at once.
  made_as = name;
  return CreateNewWrittenThrough(name, mode);
}

IoResult HostFile::GiveNewName(const std::string&, const std::string&) {
  // Only a file made with its name comes from CreateNewToBeNamed here.
  return kGeneralFailure;
}

// Sets `name` only on success. The suffix comes from the tick count, and each retry moves it by
// 7919: a tick count of 999000 tries 999000, then 6919, because 1006919 wraps at a million.
IoResult HostFile::CreateTemporary(const std::string& prefix, unsigned, std::string& name) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        prefix + "." + std::to_string((GetTickCount() + attempt * 7919u) % 1000000u);
    const HANDLE h = CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      Adopt(h);
      name = candidate;
      return kOk;
    }
    // Only a name already taken is worth another try; a missing folder, for example, would refuse
    // every candidate.
    if (GetLastError() != ERROR_FILE_EXISTS) return LastRefusal();
  }
  return kGeneralFailure;
}

IoResult HostFile::CreateUnnamed(const std::string&, unsigned) {
  // Windows has no file without a name: the caller makes a named one.
  return kGeneralFailure;
}

IoResult HostFile::NameInto(const std::string&) {
  return kGeneralFailure;
}

// Returns kOk with `got` 0 for an empty buffer, at the end of the data and on a break alike, so a
// caller must ask BreakRequested to tell a break from the end.
IoResult HostFile::Read(std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  if (into.empty() || BreakRequested()) return kOk;
  const HANDLE h = handle_;
  if (GetFileType(h) == FILE_TYPE_PIPE) {
    // A pipe with nothing in it yet: wait for it, looking at the break.
    for (;;) {
      DWORD available = 0;
      if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
        // The writer has closed its end of the pipe, which is the normal end of input and no
        // error.
        return GetLastError() == ERROR_BROKEN_PIPE ? kOk : LastRefusal();
      }
      if (available > 0) break;
      if (BreakRequested()) return kOk;
      // ReadFile on an empty pipe would block without seeing a break; with this sleep one is
      // noticed after about 50 ms.
      Sleep(kWaitSliceMs);
    }
  }
  DWORD n = 0;
  if (!ReadFile(h, into.data(), static_cast<DWORD>(into.size()), &n, nullptr)) {
    return GetLastError() == ERROR_BROKEN_PIPE ? kOk : LastRefusal();
  }
  got = n;
  return kOk;
}

IoResult HostFile::WriteAll(std::string_view bytes, std::size_t& stored) {
  stored = 0;
  while (!bytes.empty()) {
    DWORD n = 0;
    const BOOL written =
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    // Counted before the result is checked, so `stored` is right even when a later piece is
    // refused: if 6 of 10 bytes went out first, it stays at 6.
    stored += n;
    if (!written) return LastRefusal();
    // Without this a write that succeeds but takes nothing would loop forever.
    if (n == 0) return kShortWrite;
    bytes.remove_prefix(n);
  }
  return kOk;
}

// A Windows file has no owner and group that this program would have to keep.
IoResult HostFile::CopyOwnerAndMode(const FileFacts&) {
  return kOk;
}

IoResult HostFile::GiveTo(unsigned, unsigned) {
  return kOk;
}

IoResult HostFile::SetMode(unsigned) {
  return kOk;
}

IoResult HostFile::Seek(std::int64_t position) {
  // Pipes and consoles have no position to set, so they get the program's own code before Windows
  // is asked.
  if (!OnDisk(handle_)) return kSeekError;
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastRefusal();
  return kOk;
}

IoResult HostFile::Reserve(std::int64_t) {
  // The write meets the disk as it is.
  return kOk;
}

IoResult HostFile::SetSize(std::int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) {
    return LastRefusal();
  }
  return kOk;
}

IoResult HostFile::Size(std::int64_t& size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(handle_, &bytes)) return LastRefusal();
  size = bytes.QuadPart;
  return kOk;
}

IoResult HostFile::Position(std::int64_t& position) {
  if (!OnDisk(handle_)) return kSeekError;
  LARGE_INTEGER zero{};
  LARGE_INTEGER at{};
  // A move of zero bytes from the current place changes nothing and reports where the handle
  // stands.
  if (!SetFilePointerEx(handle_, zero, &at, FILE_CURRENT)) return LastRefusal();
  position = at.QuadPart;
  return kOk;
}

namespace {

// Splits the offset into the two 32-bit halves that OVERLAPPED holds: 4294967301, which is 2^32 +
// 5, gives Offset 5 and OffsetHigh 1.
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

}  // namespace

// With an offset, ReadFile and WriteFile on a handle opened for plain use move the handle's
// position to the end of what they transferred; the position is put back, so that the next
// sequential read is where it was.
IoResult HostFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  std::int64_t was = 0;
  if (const IoResult code = Position(was); code != kOk) return code;
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  const BOOL done = ReadFile(handle_, into.data(), static_cast<DWORD>(into.size()), &n, &at);
  // Kept now, because the Win32 calls inside Seek may overwrite the last error.
  const DWORD error = GetLastError();
  got = n;
  if (const IoResult code = Seek(was); code != kOk) return code;
  // With an offset, a read starting at or past the end fails with ERROR_HANDLE_EOF; here that
  // counts as success with `got` 0, as in Read.
  if (!done && error != ERROR_HANDLE_EOF) return IoResult::Refused(static_cast<long>(error));
  return kOk;
}

IoResult HostFile::WriteAllAt(std::int64_t offset, std::string_view bytes, std::size_t& stored) {
  stored = 0;
  std::int64_t was = 0;
  if (const IoResult code = Position(was); code != kOk) return code;
  IoResult result = kOk;
  while (!bytes.empty()) {
    // The handle's position plays no part, so each round works out its own place: from offset 100
    // with 6 bytes stored, the next piece goes to 106.
    OVERLAPPED at = At(offset + static_cast<std::int64_t>(stored));
    DWORD n = 0;
    const BOOL written =
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, &at);
    stored += n;
    if (!written) {
      result = LastRefusal();
      break;
    }
    if (n == 0) {
      result = kShortWrite;
      break;
    }
    bytes.remove_prefix(n);
  }
  // The position is put back after a failed write too, and the write's own refusal outranks one
  // from the seek.
  const IoResult back = Seek(was);
  return result != kOk ? result : back;
}

// Asks for an exclusive lock without waiting; a range held by someone else gives kLockViolation at
// once.
IoResult HostFile::Lock(std::int64_t offset, std::int64_t length) {
  OVERLAPPED at = At(offset);
  if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                 static_cast<DWORD>(length), 0, &at)) {
    return kOk;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return kLockViolation;
  // A file system that keeps no locks: the rewrite goes on without one.
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return kOk;
  return IoResult::Refused(static_cast<long>(error));
}

// The range must be exactly the one given to Lock, since Windows does not release part of a locked
// region.
void HostFile::Unlock(std::int64_t offset, std::int64_t length) {
  OVERLAPPED at = At(offset);
  UnlockFileEx(handle_, 0, static_cast<DWORD>(length), 0, &at);
}

namespace {

// The byte the mark of a file being written locks: far past any data, so that the lock, which
// Windows enforces, bars no read of what the file holds.
constexpr std::int64_t kWritingMark = std::int64_t{1} << 62;

}  // namespace

// The lock lasts until the handle is closed. Unlike Lock, this also reports a refusal from a file
// system that keeps no locks.
IoResult HostFile::MarkBeingWritten() {
  OVERLAPPED at = At(kWritingMark);
  if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return kOk;
  }
  return LastRefusal();
}

// Probes with a shared lock, which an exclusive mark bars but another probe does not, and releases
// it at once. The answer holds only for that moment, and errors other than a conflict count as not
// being written.
bool HostFile::BeingWrittenElsewhere() {
  OVERLAPPED at = At(kWritingMark);
  if (LockFileEx(handle_, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    OVERLAPPED again = At(kWritingMark);
    UnlockFileEx(handle_, 0, 1, 0, &again);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
}

FileFacts HostFile::Facts() {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle_, &info)) return {};
  FileFacts facts;
  facts.exists = true;
  facts.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.regular = !facts.directory && GetFileType(handle_) == FILE_TYPE_DISK;
  facts.marked_read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.writable = !facts.marked_read_only;
  facts.links = info.nNumberOfLinks;
  facts.volume = info.dwVolumeSerialNumber;
  facts.id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return facts;
}

bool HostFile::IsDevice() {
  // NUL, CON, COM1 and their like; a pipe is no device.
  return GetFileType(handle_) == FILE_TYPE_CHAR;
}

bool HostFile::MarkedReadOnly() {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(handle_, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

IoResult HostFile::Sync() {
  if (!FlushFileBuffers(handle_)) return LastRefusal();
  return kOk;
}

IoResult HostFile::Close() {
  const HANDLE h = handle_;
  // Cleared before closing, so that a failed close does not leave Adopt a stale handle to close
  // again.
  handle_ = kNoHandle;
  if (!CloseHandle(h)) return LastRefusal();
  return kOk;
}

FileFacts InspectFile(const std::string& name) {
  FileFacts facts;
  const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
  facts.exists = true;
  facts.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.regular = !facts.directory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
  facts.marked_read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.writable = !facts.marked_read_only;
  // Which file it is, from a handle that may do nothing else.
  const HANDLE h =
      CreateFileW(Wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info)) {
      facts.volume = info.dwVolumeSerialNumber;
      facts.id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(h);
  }
  return facts;
}

std::string FollowLinks(const std::string& name) {
  return name;
}

IoResult FullPathOf(const std::string& name, std::string& path) {
  const std::wstring wide = Wide(name);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return LastRefusal();
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0) return LastRefusal();
  if (got >= n) return kGeneralFailure;
  full.resize(got);
  const int size = WideCharToMultiByte(CP_OEMCP, 0, full.data(), static_cast<int>(full.size()),
                                       nullptr, 0, nullptr, nullptr);
  path.assign(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, full.data(), static_cast<int>(full.size()), path.data(), size,
                      nullptr, nullptr);
  return kOk;
}

std::string FullPath(const std::string& name) {
  std::string full;
  return FullPathOf(name, full).ok() ? full : name;
}

// Keeps the separator, so a file name can be appended directly: "C:\dir\a.txt" gives "C:\dir\",
// "C:a.txt" gives "C:" and "a.txt" gives an empty string.
std::string FolderOf(const std::string& name) {
  const std::size_t at = name.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : name.substr(0, at + 1);
}

unsigned NewFileMode() {
  return 0;
}

// Replaces an existing target and returns only once the move is on disk. Copying is not allowed as
// a fallback, so a move to another volume is refused.
IoResult MoveIntoPlace(const std::string& from, const std::string& to) {
  if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastRefusal();
  }
  return kOk;
}

void RemoveFile(const std::string& name) {
  DeleteFileW(Wide(name).c_str());
}

// Windows keeps a folder's names without a sync of its own.
IoResult SyncFolder(const std::string&) {
  return kOk;
}

// A folder's names last without a sync here.
FolderSync::~FolderSync() = default;

IoResult FolderSync::Open(const std::string&) {
  return kOk;
}

IoResult FolderSync::Sync() {
  return kOk;
}

}  // namespace host
