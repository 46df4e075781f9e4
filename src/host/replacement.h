#pragma once
// A file written anew under its own name without a half-written one ever standing there: the
// new bytes go to a temporary file beside the file's final target (its symbolic links
// followed), which takes the old file's owner, group and mode and is put in its place once all
// is on disk; then the folder is synced. Where that would not keep what the old file was (no
// new file can be made beside it, its owner cannot be given, it has a second name), the file
// itself is written over in place instead: the new bytes whole in one write, on the disk, and
// only then the old file's longer tail cut, so that a crash leaves it no shorter than the old
// bytes or the new.

#include <optional>
#include <string>
#include <string_view>

#include "host/codes.h"
#include "host/file.h"

namespace host {

/// A temporary file beside another, owned: removed when it goes, unless it was put in the
/// other's place first. Where the system allows, it has no name until that moment, so that a
/// kill leaves it behind only in the instant between its naming and its move, whole; else it
/// is named from the start. Either name is the other's with a dot and up to six letters or
/// digits after it.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { Remove(); }

  /// Creates a new file beside `prefix`, with permission bits `mode`.
  [[nodiscard]] IoResult Create(const std::string& prefix, unsigned mode);
  HostFile& file() { return file_; }
  /// Closes it and puts it in the place of `target` in one step; then it is no longer this
  /// owner's to remove.
  [[nodiscard]] IoResult MoveInto(const std::string& target);
  /// Closes and removes it, if it is still there.
  void Remove();

 private:
  HostFile file_;
  std::string name_;      // its name, while it has one of its own
  bool unnamed_ = false;  // it has no name yet
};

class FileReplacement {
 public:
  /// Starts writing `name` anew. A directory, or a file that is marked read-only or that this
  /// user may not write, is refused with kAccessDenied, also for the superuser.
  [[nodiscard]] IoResult Begin(const std::string& name);
  /// Writes all of `bytes` (kShortWrite when fewer were stored); for a file rewritten in
  /// place, they are held until Commit.
  [[nodiscard]] IoResult Write(std::string_view bytes);
  /// Puts what was written on the disk and, for a temporary file, in the file's place. A file
  /// rewritten in place whose write fails part-way gets its old bytes back, on the disk, where
  /// they can be written.
  [[nodiscard]] IoResult Commit();
  /// Gives up, removing the temporary file if there is one: the old file stays as it was. A
  /// replacement that goes without Commit gives up so too.
  void Abandon() {
    temporary_.reset();
    in_place_bytes_.clear();
  }

 private:
  /// Opens the file to be written over in place; one that does not exist (`exists` false) is
  /// made.
  [[nodiscard]] IoResult RewriteInPlace(unsigned mode, bool exists);
  [[nodiscard]] IoResult CommitInPlace();

  std::string target_;
  std::optional<TemporaryFile> temporary_;
  HostFile in_place_;
  std::string in_place_bytes_;  // the new bytes of a file rewritten in place
};

}  // namespace host
