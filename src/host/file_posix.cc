// The files of a POSIX system: with the process and the terminal, the one place that knows
// descriptors.

#include <fcntl.h>
#include <poll.h>
// The C header itself: renameat2 is a GNU one, which <cstdio> need not declare.
#include <stdio.h>  // NOLINT(modernize-deprecated-headers)
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/statfs.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/process.h"

namespace host {
namespace {

// How long one wait for data may last before the break is looked at again.
constexpr int kWaitSliceMs = 50;

IoResult RefusalOfErrno() {
  return IoResult::Refused(errno);
}

// A missing file is told from a missing folder on its way by a look at that folder.
IoResult RefusalOfOpen(int error, const std::string& name) {
  // A socket cannot be opened as a file: it is refused as access denied, as a device is.
  if (error == ENXIO) {
    struct stat st {};
    if (stat(name.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return kAccessDenied;
  }
  if (error != ENOENT) return IoResult::Refused(error);
  const std::string folder = FolderOf(name);
  struct stat st {};
  const bool folder_there =
      folder.empty() || folder == "/" || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  return IoResult::Refused(folder_there ? kFileNotFound : kPathNotFound, error);
}

}  // namespace

void HostFile::Adopt(NativeHandle handle) {
  if (handle_ != kNoHandle) close(handle_);
  handle_ = handle;
}

IoResult HostFile::Open(const std::string& name, FileAccess access) {
  if (name.find('\0') != std::string::npos) return kFileNotFound;
  const int flags = (access == FileAccess::kRead ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC;
  const int fd = open(name.c_str(), flags);
  if (fd < 0) return RefusalOfOpen(errno, name);
  Adopt(fd);
  return kOk;
}

namespace {

// How a folder on the way to a file opened unfollowed is opened: for its name's look-ups
// alone where the system allows it, so that a folder that may be searched but not read is
// passed as open() passes it.
#if defined(O_PATH)
constexpr int kFolderOnTheWay = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kFolderOnTheWay = O_SEARCH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderOnTheWay = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// The refusal of an open of `part` in the folder `folder` with error `error`: a symbolic link
// told as such; a part missing told as a missing file at the last step, else as a missing
// folder on the way.
IoResult RefusalOfPart(int folder, const std::string& part, int error, bool last) {
  // At the last step ELOOP means a link; on the way it may also mean a file that is no folder
  // (as ENOTDIR does), so the part is looked at.
  if (last && error == ELOOP) return {kAccessDenied, kLinkOnTheWay};
  struct stat st {};
  if (error != ENOENT && fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return {kAccessDenied, kLinkOnTheWay};
    if (last && error == ENXIO && S_ISSOCK(st.st_mode)) return kAccessDenied;
  }
  if (error == ENOENT) return IoResult::Refused(last ? kFileNotFound : kPathNotFound, error);
  return IoResult::Refused(error);
}

}  // namespace

IoResult HostFile::OpenUnfollowed(const std::string& name, FileAccess access) {
  if (name.empty() || name.find('\0') != std::string::npos) return kFileNotFound;
  const int flags =
      (access == FileAccess::kRead ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
  // Each folder on the way opened in the one before it, none through a link: a folder swapped
  // for a link meanwhile is refused, not followed.
  HostFile folder;
  int at = AT_FDCWD;
  std::size_t start = 0;
  if (name.starts_with('/')) {
    folder.Adopt(open("/", kFolderOnTheWay));
    if (!folder.IsOpen()) return RefusalOfErrno();
    at = folder.handle_;
    start = 1;
  }
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? slash : slash - start);
    if (slash == std::string::npos) {
      // A name that ends with a separator names a folder, never a file.
      if (part.empty()) return IoResult::Refused(EISDIR);
      const int fd = openat(at, part.c_str(), flags);
      if (fd < 0) return RefusalOfPart(at, part, errno, true);
      Adopt(fd);
      return kOk;
    }
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    const int next = openat(at, part.c_str(), kFolderOnTheWay);
    if (next < 0) return RefusalOfPart(at, part, errno, false);
    folder.Adopt(next);
    at = next;
  }
}

namespace {

// The most links one name may pass through, as the system's own look-up allows.
constexpr int kMostLinks = 40;

// The owner of the link `part` in `folder` and what it stands for, read from the link itself
// where the system allows it, so that a link swapped meanwhile cannot give another's target.
// `jumps` where it is one of the system's links to what a process holds open (/proc/self/fd/0,
// /dev/stdin through it): its target is no name to look up but that file itself, which may
// be a pipe or a file since removed or renamed. False, with errno, where `part` is no link.
bool ReadLink(int folder, const std::string& part, uid_t& owner, std::string& target, bool& jumps) {
  struct stat st {};
  std::string bytes(PATH_MAX, '\0');
  ssize_t n = -1;
  jumps = false;
#if defined(O_PATH)
  const int link = openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) return false;
  if (fstat(link, &st) == 0 && S_ISLNK(st.st_mode))
    n = readlinkat(link, "", bytes.data(), bytes.size());
  const int error = errno;
#if defined(__linux__)
  struct statfs fs {};
  jumps = fstatfs(link, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#endif
  close(link);
  errno = error;
#else
  if (fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    n = readlinkat(folder, part.c_str(), bytes.data(), bytes.size());
  }
#endif
  if (n <= 0 || static_cast<std::size_t>(n) >= bytes.size()) return false;
  owner = st.st_uid;
  target.assign(bytes.data(), static_cast<std::size_t>(n));
  return true;
}

// Takes from `rest` its first part and every separator after it, up to the next part: a
// separator doubled there names the folder the part gave, never the root.
void PassTheSeparators(std::string& rest, std::size_t slash) {
  const std::size_t next = rest.find_first_not_of('/', slash);
  rest.erase(0, next == std::string::npos ? rest.size() : next);
}

}  // namespace

IoResult HostFile::OpenThroughOwnLinks(const std::string& name, FileAccess access) {
  if (name.empty() || name.find('\0') != std::string::npos) return kFileNotFound;
  const int flags =
      (access == FileAccess::kRead ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
  // Each part looked up in the folder before it, as the system would; a link's target takes
  // its place in what is left of the name, once its owner is known to be trusted.
  const uid_t me = geteuid();
  HostFile folder;
  int at = AT_FDCWD;
  std::string rest = name;
  int links = 0;
  for (;;) {
    if (rest.starts_with('/')) {
      folder.Adopt(open("/", kFolderOnTheWay));
      if (!folder.IsOpen()) return RefusalOfErrno();
      at = folder.handle_;
      rest.erase(0, 1);
      continue;
    }
    const std::size_t slash = rest.find('/');
    const bool last = slash == std::string::npos;
    const std::string part = rest.substr(0, slash);
    if (last && part.empty()) return IoResult::Refused(EISDIR);
    if (part.empty() || part == ".") {
      PassTheSeparators(rest, slash);
      continue;
    }
    const int fd = openat(at, part.c_str(), last ? flags : kFolderOnTheWay);
    if (fd >= 0 && last) {
      Adopt(fd);
      return kOk;
    }
    if (fd >= 0) {
      folder.Adopt(fd);
      at = fd;
      PassTheSeparators(rest, slash);
      continue;
    }
    const int error = errno;
    uid_t owner = 0;
    std::string target;
    bool jumps = false;
    if (!ReadLink(at, part, owner, target, jumps)) {
      return last && error == ELOOP ? IoResult::Refused(ELOOP)
                                    : RefusalOfPart(at, part, error, last);
    }
    if (owner != me && owner != 0) return {kAccessDenied, kOthersLinkOnTheWay};
    if (++links > kMostLinks) return IoResult::Refused(ELOOP);
    if (jumps) {
      // The system alone can follow it; it leads straight to its file, through no other link.
      const int through = openat(at, part.c_str(), (last ? flags : kFolderOnTheWay) & ~O_NOFOLLOW);
      if (through < 0) return RefusalOfOpen(errno, name);
      if (last) {
        Adopt(through);
        return kOk;
      }
      folder.Adopt(through);
      at = through;
      PassTheSeparators(rest, slash);
      continue;
    }
    if (!last) target.append(rest, slash);
    rest = std::move(target);
  }
}

IoResult HostFile::CreateOrTruncate(const std::string& name, unsigned mode) {
  const int fd =
      open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return RefusalOfOpen(errno, name);
  Adopt(fd);
  return kOk;
}

IoResult HostFile::CreateNewWrittenThrough(const std::string& name, unsigned mode) {
  if (name.find('\0') != std::string::npos) return kFileNotFound;
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_DSYNC | O_CLOEXEC,
                      static_cast<mode_t>(mode));
  if (fd < 0) return RefusalOfOpen(errno, name);
  Adopt(fd);
  return kOk;
}

IoResult HostFile::CreateTemporary(const std::string& prefix, unsigned mode, std::string& name) {
  std::string pattern = prefix + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return RefusalOfOpen(errno, pattern);
  Adopt(fd);
  name = std::move(pattern);
  if (fchmod(handle_, static_cast<mode_t>(mode)) != 0) return RefusalOfErrno();
  return kOk;
}

IoResult HostFile::CreateUnnamed(const std::string& prefix, unsigned mode) {
#ifdef O_TMPFILE
  const std::string folder = FolderOf(prefix);
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                      static_cast<mode_t>(mode));
  // Not told: a file system without such files is met with a named one.
  if (fd < 0) return kGeneralFailure;
  Adopt(fd);
  if (fchmod(handle_, static_cast<mode_t>(mode)) != 0) return RefusalOfErrno();
  return kOk;
#else
  (void)prefix;
  (void)mode;
  return kGeneralFailure;
#endif
}

namespace {

// Gives the unnamed file `fd` the name `name`; 0, or the error number of the refusal.
int LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
#ifdef AT_EMPTY_PATH
  // Without /proc the superuser may still name the descriptor itself.
  if (error == ENOENT && linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
#endif
  return error;
}

}  // namespace

IoResult HostFile::NameInto(const std::string& to) {
  // Where no file has the name yet, the file takes it in one step.
  const int error = LinkUnnamed(handle_, to);
  if (error == 0) return kOk;
  if (error != EEXIST) return IoResult::Refused(error);
  // Else it gets a second name beside it, which takes the old one's place at once.
  const auto seed = static_cast<unsigned long>(Clock::now().time_since_epoch().count()) ^
                    (static_cast<unsigned long>(getpid()) << 16);
  for (unsigned long attempt = 0; attempt < 100; ++attempt) {
    const std::string beside = to + "." + std::to_string((seed + attempt * 7919u) % 1000000u);
    const int refused = LinkUnnamed(handle_, beside);
    if (refused == EEXIST) continue;
    if (refused != 0) return IoResult::Refused(refused);
    if (rename(beside.c_str(), to.c_str()) != 0) {
      const IoResult code = RefusalOfErrno();
      unlink(beside.c_str());
      return code;
    }
    return kOk;
  }
  return kGeneralFailure;
}

IoResult HostFile::CreateNewToBeNamed(const std::string& name, unsigned mode,
                                      std::string& made_as) {
  made_as = name;
  // A name there already, one that names a folder, or one the system will not look up (too
  // long, through a file, a loop of links) is met by the named create, which refuses it as it
  // always has: the same code and the same words, and no header written first for nothing.
  struct stat st {};
  if (name.empty() || name.ends_with('/') || name.find('\0') != std::string::npos ||
      lstat(name.c_str(), &st) == 0 || errno != ENOENT) {
    return CreateNewWrittenThrough(name, mode);
  }
#ifdef O_TMPFILE
  const std::string folder = FolderOf(name);
  const int fd = open(folder.empty() ? "." : folder.c_str(),
                      O_TMPFILE | O_WRONLY | O_DSYNC | O_CLOEXEC, static_cast<mode_t>(mode));
  // Where the file is unnamed, it can be named only through /proc (naming the descriptor
  // itself takes a privilege most accounts lack); without /proc it is made named.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (fd >= 0 && stat(self.c_str(), &st) == 0) {
    Adopt(fd);
    made_as.clear();
    return kOk;
  }
  if (fd >= 0) close(fd);
#endif
  // Any other refusal (an old kernel's or a file system's without unnamed files: EOPNOTSUPP,
  // EISDIR, EINVAL), or no /proc: the file is made under a name of its own beside `name`, in
  // the same folder, to be moved onto `name` once it is whole.
  std::string pattern = name + ".XXXXXX";
  int made = mkostemp(pattern.data(), O_DSYNC | O_CLOEXEC);
  // A name too long to bear a made-up part after it: the made-up name is made of its start,
  // one shorter than it, so never itself and never too long where it is not.
  const std::size_t last = name.size() - FolderOf(name).size();
  if (made < 0 && errno == ENAMETOOLONG && last > 8) {
    pattern = name.substr(0, name.size() - 8) + ".XXXXXX";
    made = mkostemp(pattern.data(), O_DSYNC | O_CLOEXEC);
  }
  if (made < 0) return CreateNewWrittenThrough(name, mode);
  Adopt(made);
  made_as = std::move(pattern);
  // Made for its owner alone already; a file system that keeps no such bits (FAT refuses a
  // mode it cannot store) still gets its journal, as the named create gave it one.
  (void)fchmod(handle_, static_cast<mode_t>(mode));
  return kOk;
}

namespace {

// Moves the file `from` onto the name `to`, which no file may have: 0, or the error number of
// the refusal (EEXIST where `to` is taken).
int MoveOntoNewName(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // Where the file system moves no file that way, a second name and the first one's removal:
  // the link refuses a name that is taken as the move would.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // A file system with no second names either, where the journal was always made under its
  // name at once: the name is taken as that create took it, never from another file, and the
  // move then puts the journal in place of that empty file of its own.
  const int taken = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (taken < 0) return errno;
  // Held marked until the journal is in its place, as the journal itself is: an undo meanwhile
  // finds a pass still running, not a damaged journal.
  (void)flock(taken, LOCK_EX | LOCK_NB);
  const int error = rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (error != 0) unlink(to.c_str());
  close(taken);
  return error;
}

}  // namespace

IoResult HostFile::GiveNewName(const std::string& name, const std::string& made_as) {
  // The link, or the move that replaces no file, is the check that holds: a file of that name
  // made since the look above is never replaced, as the named create's O_EXCL never replaced
  // one.
  int error = made_as.empty() ? LinkUnnamed(handle_, name) : MoveOntoNewName(made_as, name);
  // The made-up name is moved by its name, which an account that may write the folder can give
  // a file of its own meanwhile: a file moved onto the name that is not this one is another's,
  // refused as one put at the name is, and left as it is.
  struct stat mine {};
  struct stat named {};
  if (error == 0 && !made_as.empty() &&
      (fstat(handle_, &mine) != 0 || lstat(name.c_str(), &named) != 0 ||
       mine.st_dev != named.st_dev || mine.st_ino != named.st_ino)) {
    error = EEXIST;
  }
  if (error == 0) return kOk;
  return RefusalOfOpen(error, name);
}

IoResult HostFile::Read(std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  if (into.empty()) return kOk;
  for (;;) {
    if (BreakRequested()) return kOk;
    const ssize_t n = read(handle_, into.data(), into.size());
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return kOk;
    }
    if (errno == EAGAIN || errno == EINTR) {
      // A pipe or a device with nothing to give yet: wait for it, looking at the break.
      pollfd p{handle_, POLLIN, 0};
      poll(&p, 1, kWaitSliceMs);
      continue;
    }
    return RefusalOfErrno();
  }
}

IoResult HostFile::WriteAll(std::string_view bytes, std::size_t& stored) {
  stored = 0;
  while (!bytes.empty()) {
    const ssize_t n = write(handle_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      stored += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return kShortWrite;
    } else if (errno == EAGAIN) {
      pollfd p{handle_, POLLOUT, 0};
      poll(&p, 1, kWaitSliceMs);
    } else if (errno != EINTR) {
      return RefusalOfErrno();
    }
  }
  return kOk;
}

IoResult HostFile::SetSize(std::int64_t size) {
  while (ftruncate(handle_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return RefusalOfErrno();
  }
  return kOk;
}

IoResult HostFile::Reserve(std::int64_t size) {
#ifdef __linux__
  // Not posix_fallocate: where the file system cannot set room aside, the C library's stand-in
  // writes into the file, which is no surer than the write it would make sure of.
  while (fallocate(handle_, 0, 0, static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return kOk;
    return RefusalOfErrno();
  }
#else
  (void)size;
#endif
  return kOk;
}

IoResult HostFile::Seek(std::int64_t position) {
  if (lseek(handle_, static_cast<off_t>(position), SEEK_SET) < 0) return RefusalOfErrno();
  return kOk;
}

IoResult HostFile::Position(std::int64_t& position) {
  const off_t at = lseek(handle_, 0, SEEK_CUR);
  if (at < 0) return RefusalOfErrno();
  position = at;
  return kOk;
}

IoResult HostFile::Size(std::int64_t& size) {
  struct stat st {};
  if (fstat(handle_, &st) != 0) return RefusalOfErrno();
  size = st.st_size;
  return kOk;
}

IoResult HostFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t n = pread(handle_, into.data(), into.size(), static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return kOk;
    }
    if (errno != EINTR) return RefusalOfErrno();
  }
}

IoResult HostFile::WriteAllAt(std::int64_t offset, std::string_view bytes, std::size_t& stored) {
  stored = 0;
  while (!bytes.empty()) {
    const ssize_t n = pwrite(handle_, bytes.data(), bytes.size(),
                             static_cast<off_t>(offset) + static_cast<off_t>(stored));
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      stored += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return kShortWrite;
    } else if (errno != EINTR) {
      return RefusalOfErrno();
    }
  }
  return kOk;
}

namespace {

// A lock of the open file description where the system has them (Linux), else the process's.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

int ChangeLock(int fd, short type, std::int64_t offset, std::int64_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(length);
  range.l_pid = 0;
  for (;;) {
    if (fcntl(fd, kSetLock, &range) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

IoResult HostFile::Lock(std::int64_t offset, std::int64_t length) {
  const int error = ChangeLock(handle_, F_WRLCK, offset, length);
  if (error == 0) return kOk;
  if (error == EAGAIN || error == EACCES) return kLockViolation;
  // A file system that keeps no locks (ENOLCK, EINVAL, EOPNOTSUPP): the rewrite goes on
  // without one, as it did before there were locks.
  if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP) return kOk;
  return IoResult::Refused(error);
}

void HostFile::Unlock(std::int64_t offset, std::int64_t length) {
  (void)ChangeLock(handle_, F_UNLCK, offset, length);
}

bool HostFile::IsDevice() {
  struct stat st {};
  return fstat(handle_, &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool HostFile::MarkedReadOnly() {
  struct stat st {};
  return fstat(handle_, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

IoResult HostFile::CopyOwnerAndMode(const FileFacts& facts) {
  if (fchown(handle_, static_cast<uid_t>(facts.owner), static_cast<gid_t>(facts.group)) != 0 ||
      fchmod(handle_, static_cast<mode_t>(facts.mode)) != 0) {
    return RefusalOfErrno();
  }
  return kOk;
}

IoResult HostFile::GiveTo(unsigned owner, unsigned group) {
  const auto uid = owner == kKeepOwner ? static_cast<uid_t>(-1) : static_cast<uid_t>(owner);
  if (fchown(handle_, uid, static_cast<gid_t>(group)) != 0) return RefusalOfErrno();
  return kOk;
}

IoResult HostFile::SetMode(unsigned mode) {
  if (fchmod(handle_, static_cast<mode_t>(mode)) != 0) return RefusalOfErrno();
  return kOk;
}

IoResult HostFile::Sync() {
  // A sync a signal broke off (a network file system may) has put nothing on the disk yet.
  while (fsync(handle_) != 0) {
    if (errno != EINTR) return RefusalOfErrno();
  }
  return kOk;
}

IoResult HostFile::Close() {
  const int fd = handle_;
  handle_ = kNoHandle;
  if (close(fd) != 0) return RefusalOfErrno();
  return kOk;
}

namespace {

FileFacts FactsOf(const struct stat& st) {
  FileFacts facts;
  facts.exists = true;
  facts.regular = S_ISREG(st.st_mode);
  facts.directory = S_ISDIR(st.st_mode);
  facts.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode);
  facts.marked_read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  facts.mode = st.st_mode & 07777;
  facts.owner = st.st_uid;
  facts.group = st.st_gid;
  facts.links = static_cast<unsigned>(st.st_nlink);
  facts.volume = static_cast<std::uint64_t>(st.st_dev);
  facts.id = static_cast<std::uint64_t>(st.st_ino);
  return facts;
}

}  // namespace

FileFacts InspectFile(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return {};
  FileFacts facts = FactsOf(st);
  facts.writable = access(name.c_str(), W_OK) == 0;
  return facts;
}

FileFacts HostFile::Facts() {
  struct stat st {};
  if (fstat(handle_, &st) != 0) return {};
  return FactsOf(st);
}

IoResult HostFile::MarkBeingWritten() {
  while (flock(handle_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return RefusalOfErrno();
  }
  return kOk;
}

bool HostFile::BeingWrittenElsewhere() {
  // A shared hold is refused only while another open holds the file for writing; let go at
  // once, so that nothing is held.
  int result = 0;
  while ((result = flock(handle_, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (result != 0) return errno == EWOULDBLOCK;
  (void)flock(handle_, LOCK_UN);
  return false;
}

std::string FollowLinks(const std::string& name) {
  std::string at = name;
  // As many steps as the system itself follows before it gives up.
  for (int step = 0; step < 40; ++step) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(at.c_str(), target.data(), target.size());
    if (n < 0) return at;
    target.resize(static_cast<std::size_t>(n));
    if (!target.starts_with('/')) target.insert(0, FolderOf(at));
    at = target;
  }
  return at;
}

IoResult FullPathOf(const std::string& name, std::string& full) {
  char* path = realpath(name.c_str(), nullptr);
  if (path == nullptr) return RefusalOfErrno();
  full = path;
  std::free(path);
  return kOk;
}

std::string FullPath(const std::string& name) {
  std::string full;
  return FullPathOf(name, full).ok() ? full : name;
}

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

unsigned NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

IoResult MoveIntoPlace(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return RefusalOfErrno();
  return kOk;
}

void RemoveFile(const std::string& name) {
  unlink(name.c_str());
}

IoResult SyncFolder(const std::string& folder) {
  FolderSync held;
  if (const IoResult code = held.Open(folder); code != kOk) return code;
  return held.Sync();
}

FolderSync::~FolderSync() {
  if (handle_ >= 0) close(handle_);
}

IoResult FolderSync::Open(const std::string& folder) {
  if (handle_ >= 0) close(handle_);
  handle_ = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle_ < 0) return RefusalOfErrno();
  return kOk;
}

IoResult FolderSync::Sync() {
  int synced = 0;
  while ((synced = fsync(handle_)) != 0 && errno == EINTR) {
  }
  if (synced != 0 && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS) {
    return RefusalOfErrno();
  }
  return kOk;
}

}  // namespace host
