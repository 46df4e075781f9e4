#pragma once
// The operating system's files, as the program uses them: an owned file that is opened,
// read, written, positioned and closed with every failure given as the program's code; the
// steps that put a new file in place of an old one. Reads wait for data in short
// slices, so a break is seen even while a pipe or a device holds the program up: the read then
// ends early, and the check after it acts on the break.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/codes.h"

namespace host {

enum class FileAccess { kRead, kReadWrite };

struct FileFacts;

/// The system's own name for an open file: a descriptor on POSIX, a HANDLE on Windows.
#ifdef _WIN32
using NativeHandle = void*;
inline constexpr NativeHandle kNoHandle = nullptr;
#else
using NativeHandle = int;
inline constexpr NativeHandle kNoHandle = -1;
#endif

/// An open file as the user file uses it. The seam where a test stands in for the system: a
/// board that changes a record between two reads, a disk that stores only part of a write.
class File {
 public:
  virtual ~File() = default;
  virtual bool IsOpen() const = 0;
  /// Opens an existing file at byte 0; never creates or truncates it. A pipe opens at once,
  /// without waiting for a writer. kOk, or the code of the refusal: kPathNotFound when a
  /// folder on the way is missing, kFileNotFound for a name that holds a NUL byte (the system
  /// would take it as ending there, and open another file).
  [[nodiscard]] virtual IoResult Open(const std::string& name, FileAccess access) = 0;
  /// Reads up to `into.size()` bytes; `got` is 0 at the end of the file, and also when a
  /// break came while waiting for data.
  [[nodiscard]] virtual IoResult Read(std::span<std::uint8_t> into, std::size_t& got) = 0;
  /// Writes all of `bytes`; kShortWrite when fewer were stored. `stored` receives how many
  /// were stored, also when the write failed part-way.
  [[nodiscard]] virtual IoResult WriteAll(std::string_view bytes, std::size_t& stored) = 0;
  /// Read and WriteAll at byte `offset` of a file on disk, in one call each, the position
  /// for Read and WriteAll left as it is.
  [[nodiscard]] virtual IoResult ReadAt(std::int64_t offset, std::span<std::uint8_t> into,
                                        std::size_t& got) = 0;
  [[nodiscard]] virtual IoResult WriteAllAt(std::int64_t offset, std::string_view bytes,
                                            std::size_t& stored) = 0;
  /// Takes an exclusive lock on `length` bytes from `offset`, without waiting: kLockViolation
  /// while another program holds a lock on any of them. Where the file system keeps no locks,
  /// kOk. On POSIX the lock is an open file description's, which conflicts with the classic
  /// fcntl locks other programs take (not with flock's); on Windows it is LockFileEx's.
  [[nodiscard]] virtual IoResult Lock(std::int64_t offset, std::int64_t length) = 0;
  /// Lets go of a lock that Lock took.
  virtual void Unlock(std::int64_t offset, std::int64_t length) = 0;
  [[nodiscard]] virtual IoResult Seek(std::int64_t position) = 0;
  [[nodiscard]] virtual IoResult Position(std::int64_t& position) = 0;
  /// The file's size in bytes now.
  [[nodiscard]] virtual IoResult Size(std::int64_t& size) = 0;
  /// True when the file has no write permission bit at all: marked read-only for everyone.
  virtual bool MarkedReadOnly() = 0;
  /// True when the file is a character or block device or a socket (/dev/zero, /dev/null, a
  /// disk, NUL on Windows): no file of records, and reading one may never end.
  virtual bool IsDevice() = 0;
  /// What the open file is, as InspectFile tells it of a name: the file written, whatever
  /// its name stands for now.
  virtual FileFacts Facts() = 0;
  /// Puts what was written on the disk itself, so that it outlasts a power cut.
  [[nodiscard]] virtual IoResult Sync() = 0;
  /// Closes the file; it counts as closed afterwards in any case.
  [[nodiscard]] virtual IoResult Close() = 0;
};

/// A file of the system's, owned: closed when it goes.
class HostFile final : public File {
 public:
  HostFile() = default;
  HostFile(HostFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() override;

  bool IsOpen() const override { return handle_ != kNoHandle; }
  [[nodiscard]] IoResult Open(const std::string& name, FileAccess access) override;
  /// Opens `name` as Open does, but never through a symbolic link: on POSIX none may stand
  /// anywhere on its way, each folder opened in turn from the root or the current folder;
  /// on Windows none at its last step. A link is refused with kAccessDenied and kLinkOnTheWay
  /// as its words.
  [[nodiscard]] IoResult OpenUnfollowed(const std::string& name, FileAccess access);
  /// Opens `name` as Open does, following a symbolic link on its way only where this account
  /// or the superuser made it: another account's link could aim this account at a file that
  /// account may not even read. Such a link is refused with kAccessDenied and
  /// kOthersLinkOnTheWay as its words. On Windows, as Open.
  [[nodiscard]] IoResult OpenThroughOwnLinks(const std::string& name, FileAccess access);
  /// Creates or empties `name` for writing, with permission bits `mode` for a new file.
  [[nodiscard]] IoResult CreateOrTruncate(const std::string& name, unsigned mode);
  /// Creates `name` as a new file for writing, with permission bits `mode`: kFileExists where
  /// a file of that name exists already, which is never touched. Each write is on the disk
  /// itself before it returns, so that what was written outlasts a power cut.
  [[nodiscard]] IoResult CreateNewWrittenThrough(const std::string& name, unsigned mode);
  /// Creates a new file for writing that is to be named `name`, with permission bits `mode`,
  /// each write on the disk itself before it returns, as CreateNewWrittenThrough does. Where the
  /// system allows it (Linux's O_TMPFILE on a file system that has it, and /proc to name it
  /// through) the file has no name until GiveNewName gives it one, so that a kill before then
  /// leaves nothing behind: `made_as` is empty. Elsewhere on POSIX it is made under a made-up
  /// name beside `name`, which `made_as` receives, so that a kill before then leaves only that
  /// file, which refuses nothing. On Windows it is created under `name` at once, as
  /// CreateNewWrittenThrough creates it, and `made_as` is `name`; so it is too where a file of
  /// that name exists already (kFileExists, that file never touched) or the name cannot be
  /// looked up, so that the refusal is the named create's.
  [[nodiscard]] IoResult CreateNewToBeNamed(const std::string& name, unsigned mode,
                                            std::string& made_as);
  /// Gives the file CreateNewToBeNamed made as `made_as` (not `name`) the name `name`, never in
  /// place of another: kFileExists where a file of that name came meanwhile, which is left as it
  /// is (the file made then is the caller's to remove, by its made-up name, or goes when it is
  /// closed where it has none). The name is not yet synced.
  [[nodiscard]] IoResult GiveNewName(const std::string& name, const std::string& made_as);
  /// Creates a new file of a made-up name that begins with `prefix`, with permission bits
  /// `mode`; `name` receives the whole name.
  [[nodiscard]] IoResult CreateTemporary(const std::string& prefix, unsigned mode,
                                         std::string& name);
  /// Creates a new file in the folder of `prefix` that has no name at all until NameInto gives
  /// it one, so that a kill meanwhile leaves nothing behind (Linux's O_TMPFILE), with
  /// permission bits `mode`. kOk, or kGeneralFailure where the system or the file system has
  /// no such files: then nothing is told, and the caller makes a named one instead.
  [[nodiscard]] IoResult CreateUnnamed(const std::string& prefix, unsigned mode);
  /// Gives the file CreateUnnamed made the name `to`, in place of a file of that name: at once
  /// where there is none, else through a second name of its own that stands only for the
  /// moment before it takes the old one's place.
  [[nodiscard]] IoResult NameInto(const std::string& to);
  [[nodiscard]] IoResult Read(std::span<std::uint8_t> into, std::size_t& got) override;
  [[nodiscard]] IoResult WriteAll(std::string_view bytes, std::size_t& stored) override;
  /// WriteAll, when how much was stored does not matter.
  [[nodiscard]] IoResult WriteAll(std::string_view bytes) {
    std::size_t stored = 0;
    return WriteAll(bytes, stored);
  }
  [[nodiscard]] IoResult ReadAt(std::int64_t offset, std::span<std::uint8_t> into,
                                std::size_t& got) override;
  [[nodiscard]] IoResult WriteAllAt(std::int64_t offset, std::string_view bytes,
                                    std::size_t& stored) override;
  [[nodiscard]] IoResult Lock(std::int64_t offset, std::int64_t length) override;
  void Unlock(std::int64_t offset, std::int64_t length) override;
  [[nodiscard]] IoResult Seek(std::int64_t position) override;
  [[nodiscard]] IoResult Position(std::int64_t& position) override;
  [[nodiscard]] IoResult Size(std::int64_t& size) override;
  bool MarkedReadOnly() override;
  bool IsDevice() override;
  /// Cuts the file to `size` bytes (or lengthens it with zero bytes); the position for Read
  /// and WriteAll stays where it was.
  [[nodiscard]] IoResult SetSize(std::int64_t size);
  /// Sets aside room on the disk for the file's first `size` bytes, lengthening it with zero
  /// bytes where it is shorter, so that a write within them is not stopped part-way by a full
  /// disk or a size limit; kOk, also where the file system cannot set room aside (the write
  /// then meets the disk as it is), or the refusal.
  [[nodiscard]] IoResult Reserve(std::int64_t size);
  /// Gives the file the owner, group and permission bits of `facts`; the code of the refusal
  /// when the system does not allow it (a user who is not the owner may not give a file away).
  [[nodiscard]] IoResult CopyOwnerAndMode(const FileFacts& facts);
  /// Gives the file the group `group` and, unless it is kKeepOwner, the owner `owner`: the code
  /// of the refusal when the system does not allow it (an account gives a file only a group
  /// it is a member of, and only the superuser gives one away). kOk where files have no owners.
  [[nodiscard]] IoResult GiveTo(unsigned owner, unsigned group);
  /// Sets the file's permission bits; kOk where files have none.
  [[nodiscard]] IoResult SetMode(unsigned mode);
  [[nodiscard]] IoResult Sync() override;
  /// Marks the file as being written by this program, until it is closed: an advisory lock
  /// on the whole file (flock's on POSIX, LockFileEx's on a range past any data on Windows),
  /// which no other program's reads or writes are refused by.
  [[nodiscard]] IoResult MarkBeingWritten();
  /// True while another open of the file holds the mark MarkBeingWritten takes.
  bool BeingWrittenElsewhere();
  /// What the open file is, as InspectFile tells it of a name.
  FileFacts Facts() override;
  [[nodiscard]] IoResult Close() override;

 private:
  // Closes the file held, if any, and holds `handle` instead.
  void Adopt(NativeHandle handle);

  NativeHandle handle_ = kNoHandle;
};

/// What a name in the file system is, without opening it.
struct FileFacts {
  bool exists = false;
  bool regular = false;  // a file of data: no folder, device, socket or pipe
  bool directory = false;
  bool device = false;            // a character or block device or a socket (POSIX)
  bool marked_read_only = false;  // no write permission bit at all
  bool writable = false;          // this user may open it for writing
  unsigned mode = 0;              // its permission bits
  unsigned owner = 0;             // its owner and group, where the system has them
  unsigned group = 0;
  unsigned links = 1;  // how many names it has
  // The file system it is on and the file in it: the same pair is the same file, under any
  // name. 0 where the system gives none.
  std::uint64_t volume = 0;
  std::uint64_t id = 0;
};
/// The owner GiveTo leaves as it is.
inline constexpr unsigned kKeepOwner = ~0U;
/// The words of OpenUnfollowed's refusal of a link.
inline constexpr char kLinkOnTheWay[] = "a symbolic link stands on its way";
/// The words of OpenThroughOwnLinks's refusal of another account's link.
inline constexpr char kOthersLinkOnTheWay[] =
    "a symbolic link of another account's stands on its way";
FileFacts InspectFile(const std::string& name);

/// The permission bits a newly created file gets: every read and write bit, less the umask.
unsigned NewFileMode();
/// Puts file `from` in the place of `to` in one step.
[[nodiscard]] IoResult MoveIntoPlace(const std::string& from, const std::string& to);
void RemoveFile(const std::string& name);
/// Makes a change of names in `folder` ("" for the current one) last through a crash: kOk, also
/// where the file system has no such sync (its names last without one), or the refusal.
[[nodiscard]] IoResult SyncFolder(const std::string& folder);

/// A folder held open from before a change of names in it to that change's sync: one that
/// cannot be opened for its sync is refused before any name in it is given.
class FolderSync {
 public:
  FolderSync() = default;
  FolderSync(const FolderSync&) = delete;
  FolderSync& operator=(const FolderSync&) = delete;
  ~FolderSync();
  /// Opens `folder` ("" for the current one) for its sync.
  [[nodiscard]] IoResult Open(const std::string& folder);
  /// The sync of SyncFolder, of the folder Open opened.
  [[nodiscard]] IoResult Sync();

 private:
  int handle_ = -1;
};

}  // namespace host
