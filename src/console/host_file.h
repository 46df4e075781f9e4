#pragma once
// The operating system's files, as the program uses them: an owned file that is opened,
// read, written, positioned and closed with every failure given as the program's code; the
// steps that put a new settings file in place of the old; standard output and the exit.
// Reads wait for data in short slices, so a break is seen even while a pipe or a device holds
// the program up: the read then ends early, and the CheckIo after it acts on the break.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console {

enum class FileAccess { kRead, kReadWrite };

struct FileFacts;

class HostFile {
 public:
  HostFile() = default;
  HostFile(HostFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();

  bool IsOpen() const { return fd_ >= 0; }

  /// Opens an existing file at byte 0; never creates or truncates it. A pipe opens at once,
  /// without waiting for a writer. 0, or the code of the refusal: kPathNotFound when a folder
  /// on the way is missing, kFileNotFound for a name that holds a NUL byte (the system would
  /// take it as ending there, and open another file).
  std::uint16_t Open(const std::string& name, FileAccess access);
  /// Creates or empties `name` for writing, with permission bits `mode` for a new file.
  std::uint16_t Rewrite(const std::string& name, unsigned mode);
  /// Creates a new file of a made-up name that begins with `prefix`, with permission bits
  /// `mode`; `name` receives the whole name.
  std::uint16_t CreateTemporary(const std::string& prefix, unsigned mode, std::string& name);

  /// Reads up to `into.size()` bytes; `got` is 0 at the end of the file, and also when a
  /// break came while waiting for data.
  std::uint16_t Read(std::span<std::uint8_t> into, std::size_t& got);
  /// Writes all of `bytes`; kShortWrite when fewer were stored. `stored`, when given,
  /// receives how many were stored, also when the write failed part-way.
  std::uint16_t WriteAll(std::string_view bytes, std::size_t* stored = nullptr);
  std::uint16_t Seek(std::int64_t position);
  std::uint16_t Position(std::int64_t& position);
  std::uint16_t Size(std::int64_t& size);
  /// True when the file has no write permission bit at all: marked read-only for everyone.
  bool MarkedReadOnly();
  /// Gives the file the owner, group and permission bits of `facts`; the code of the refusal
  /// when the system does not allow it (a user who is not the owner may not give a file away).
  std::uint16_t TakeOwnership(const FileFacts& facts);
  /// Puts what was written on the disk itself.
  std::uint16_t Sync();
  /// Closes the file; it counts as closed afterwards in any case.
  std::uint16_t Close();

 private:
  int fd_ = -1;
};

/// What a name in the file system is, without opening it.
struct FileFacts {
  bool exists = false;
  bool directory = false;
  bool marked_read_only = false;  // no write permission bit at all
  bool writable = false;          // this user may open it for writing
  unsigned mode = 0;              // its permission bits
  unsigned owner = 0;             // its owner and group, where the system has them
  unsigned group = 0;
  unsigned links = 1;  // how many names it has
};
FileFacts InspectFile(const std::string& name);

/// The name that `name` finally stands for once its symbolic links are followed (the name
/// itself when it is none); a link to a missing file gives that missing file's name.
std::string FollowLinks(const std::string& name);
/// The folder part of `name` with its final separator, or "" for the current folder.
std::string FolderOf(const std::string& name);
/// The permission bits a newly created file gets: every read and write bit, less the umask.
unsigned NewFileMode();
/// Puts file `from` in the place of `to` in one step.
std::uint16_t MoveIntoPlace(const std::string& from, const std::string& to);
void RemoveFile(const std::string& name);
/// Makes a change of names in `folder` ("" for the current one) last through a crash.
void SyncFolder(const std::string& folder);

/// The program's arguments after its name, as 8-bit texts: on POSIX as the program got them;
/// on Windows taken from the UTF-16 command line and turned into the console's OEM code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

/// Opens /dev/null on each of the standard descriptors that is closed, so that no file the
/// program opens later can take their place and receive what is meant for them.
void GuardStandardStreams();
/// Writes `bytes` to standard output, past the console.
void WriteStandardOutput(std::string_view bytes);
/// Writes `bytes` to standard error, past the console.
void WriteStandardError(std::string_view bytes);
[[noreturn]] void EndProcess(int status);

/// For a test that runs the program's endings in-process, many times over: EndProcess calls
/// `hook` with the exit status instead of ending the process. The hook must not return (it
/// throws); nothing is set in the program itself.
using ExitHook = void (*)(int status);
void SetExitHookForTests(ExitHook hook);

}  // namespace console
