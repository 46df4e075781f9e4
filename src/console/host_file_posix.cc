// The files of a POSIX system: the one place besides the terminal that knows descriptors.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/host_file.h"
#include "console/io_status.h"
#include "console/terminal.h"

namespace console {
namespace {

// How long one wait for data may last before the break is looked at again.
constexpr int kWaitSliceMs = 50;

// Reads errno, so it must follow the failed call at once, before another call can change it.
std::uint16_t CodeOfErrno() {
  return IoCodeOfError(errno);
}

// A missing file is told from a missing folder on its way by a look at that folder.
std::uint16_t CodeOfOpenError(int error, const std::string& name) {
  // Only ENOENT is ambiguous; other errors go straight through the common table.
  if (error != ENOENT) return IoCodeOfError(error);
  const std::string folder = FolderOf(name);
  // With no folder part, or with the root, the folder is there, so only the file can be missing.
  if (folder.empty() || folder == "/") return kFileNotFound;
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound;
}

}  // namespace

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  // Assigning an object to itself must not close the descriptor it is about to keep.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HostFile::~HostFile() {
  if (fd_ >= 0) close(fd_);
}

std::uint16_t HostFile::Open(const std::string& name, FileAccess access) {
  if (name.find('\0') != std::string::npos) return kFileNotFound;
  // O_NONBLOCK lets a pipe open without a writer and makes an empty one answer EAGAIN, which Read
  // turns into short waits. O_CLOEXEC keeps the descriptor out of programs started later.
  const int flags = (access == FileAccess::kRead ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC;
  const int fd = open(name.c_str(), flags);
  if (fd < 0) return CodeOfOpenError(errno, name);
  // The old file is closed only once the new one is open, so a refusal leaves this object as it
  // was.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return 0;
}

std::uint16_t HostFile::Rewrite(const std::string& name, unsigned mode) {
  // The system takes the umask out of `mode`, and uses it only when the file is created; an
  // existing file keeps its bits.
  const int fd =
      open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return CodeOfOpenError(errno, name);
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return 0;
}

std::uint16_t HostFile::CreateTemporary(const std::string& prefix, unsigned mode,
                                        std::string& name) {
  // mkostemp writes the chosen characters over the six X in place, so the pattern has to be a
  // writable string of its own.
  std::string pattern = prefix + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return CodeOfOpenError(errno, pattern);
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  // The name is handed over before the mode is set: if fchmod fails, the file exists and is open,
  // and the caller can still remove it. fchmod is needed since mkostemp creates with 0600, and it
  // ignores the umask.
  name = std::move(pattern);
  if (fchmod(fd_, static_cast<mode_t>(mode)) != 0) return CodeOfErrno();
  return 0;
}

std::uint16_t HostFile::Read(std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  if (into.empty()) return 0;
  for (;;) {
    if (BreakRequested()) return 0;
    const ssize_t n = read(fd_, into.data(), into.size());
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EAGAIN || errno == EINTR) {
      // A pipe or a device with nothing to give yet: wait for it, looking at the break.
      pollfd p{fd_, POLLIN, 0};
      // The result of the wait does not matter: the loop looks at the break and tries the read
      // again in any case.
      poll(&p, 1, kWaitSliceMs);
      continue;
    }
    return CodeOfErrno();
  }
}

std::uint16_t HostFile::WriteAll(std::string_view bytes, std::size_t* stored) {
  if (stored != nullptr) *stored = 0;
  // write may take only part of the bytes, so the rest is offered again. If 4 of 10 bytes go in
  // and the disk is then full, `stored` is 4 and ENOSPC comes back as kShortWrite.
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      if (stored != nullptr) *stored += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return kShortWrite;
    } else if (errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, kWaitSliceMs);
    } else if (errno != EINTR) {
      return CodeOfErrno();
    }
  }
  return 0;
}

std::uint16_t HostFile::Seek(std::int64_t position) {
  // A pipe or a terminal fails here with ESPIPE, which becomes kSeekError.
  if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return CodeOfErrno();
  return 0;
}

std::uint16_t HostFile::Position(std::int64_t& position) {
  // A move by 0 bytes from the current place reports the offset without changing it.
  const off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return CodeOfErrno();
  position = at;
  return 0;
}

std::uint16_t HostFile::Size(std::int64_t& size) {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return CodeOfErrno();
  size = st.st_size;
  return 0;
}

bool HostFile::MarkedReadOnly() {
  struct stat st {};
  // 0444 counts as read-only, 0644 does not; a failed fstat counts as not read-only.
  return fstat(fd_, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::uint16_t HostFile::TakeOwnership(const FileFacts& facts) {
  // The owner goes first because a change of owner may clear the set-user-ID and set-group-ID
  // bits; fchmod then puts them back. If fchown is refused, the mode is left alone.
  if (fchown(fd_, static_cast<uid_t>(facts.owner), static_cast<gid_t>(facts.group)) != 0 ||
      fchmod(fd_, static_cast<mode_t>(facts.mode)) != 0) {
    return CodeOfErrno();
  }
  return 0;
}

std::uint16_t HostFile::Sync() {
  if (fsync(fd_) != 0) return CodeOfErrno();
  return 0;
}

std::uint16_t HostFile::Close() {
  const int fd = fd_;
  // Forgotten before the close, so that the destructor cannot close the same number again after it
  // has passed to another file.
  fd_ = -1;
  if (close(fd) != 0) return CodeOfErrno();
  return 0;
}

FileFacts InspectFile(const std::string& name) {
  FileFacts facts;
  struct stat st {};
  // stat follows links, so the facts are those of the target. Any failure, not just a missing
  // file, leaves `exists` false.
  if (stat(name.c_str(), &st) != 0) return facts;
  facts.exists = true;
  facts.directory = S_ISDIR(st.st_mode);
  facts.marked_read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  facts.writable = access(name.c_str(), W_OK) == 0;
  // Drops the file type and keeps the nine permission bits with set-user-ID, set-group-ID and
  // sticky.
  facts.mode = st.st_mode & 07777;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  facts.links = static_cast<unsigned>(st.st_nlink);
  return facts;
}

std::string FollowLinks(const std::string& name) {
  std::string at = name;
  // As many steps as the system itself follows before it gives up.
  for (int step = 0; step < 40; ++step) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    // Some file systems, such as /proc, give a link's size as 0, hence the fallback of 4096.
    // readlink adds no NUL, so the text is cut to the length it returns.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(at.c_str(), target.data(), target.size());
    if (n < 0) return at;
    target.resize(static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder: /etc/a pointing to b/c gives /etc/b/c.
    at = target.starts_with('/') ? target : FolderOf(at) + target;
  }
  return at;
}

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

unsigned NewFileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

std::uint16_t MoveIntoPlace(const std::string& from, const std::string& to) {
  // rename cannot cross file systems; EXDEV then comes back as kGeneralFailure.
  if (rename(from.c_str(), to.c_str()) != 0) return CodeOfErrno();
  return 0;
}

void RemoveFile(const std::string& name) {
  unlink(name.c_str());
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // A rename is stored in the folder, not in the file, so syncing the file alone does not make the
  // new name last.
  fsync(fd);
  close(fd);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // With an argc of 0 both ends are argv itself, which gives an empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

void GuardStandardStreams() {
  // Going upwards matters: once the lower numbers are taken, the lowest free descriptor is the one
  // being filled.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor, which is this one.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

namespace {

void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // nowhere to report to
    }
  }
}

}  // namespace

void WriteStandardOutput(std::string_view bytes) {
  WriteAllTo(STDOUT_FILENO, bytes);
}

void WriteStandardError(std::string_view bytes) {
  WriteAllTo(STDERR_FILENO, bytes);
}

namespace {
ExitHook g_exit_hook = nullptr;
}  // namespace

void SetExitHookForTests(ExitHook hook) {
  g_exit_hook = hook;
}

void EndProcess(int status) {
  if (g_exit_hook != nullptr) g_exit_hook(status);
  // _exit runs no atexit handlers and flushes no stdio buffers.
  _exit(status);
}

}  // namespace console
