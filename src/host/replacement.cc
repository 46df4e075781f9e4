// A file's safe replacement, built on the system's file steps.

#include "host/replacement.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "host/codes.h"
#include "host/file.h"

namespace host {

IoResult TemporaryFile::Create(const std::string& prefix, unsigned mode) {
  Remove();
  if (file_.CreateUnnamed(prefix, mode) == kOk) {
    unnamed_ = true;
    return kOk;
  }
  if (file_.IsOpen()) (void)file_.Close();
  return file_.CreateTemporary(prefix, mode, name_);
}

IoResult TemporaryFile::MoveInto(const std::string& target) {
  if (unnamed_) {
    if (const IoResult code = file_.NameInto(target); code != kOk) return code;
    unnamed_ = false;
    return file_.Close();
  }
  if (const IoResult code = file_.Close(); code != kOk) return code;
  if (const IoResult code = MoveIntoPlace(name_, target); code != kOk) return code;
  name_.clear();
  return kOk;
}

void TemporaryFile::Remove() {
  // A file without a name goes with its last descriptor.
  if (file_.IsOpen()) (void)file_.Close();
  if (!name_.empty()) RemoveFile(name_);
  name_.clear();
  unnamed_ = false;
}

IoResult FileReplacement::Begin(const std::string& name) {
  target_ = FollowLinks(name);
  const FileFacts old = InspectFile(target_);
  unsigned mode = NewFileMode();
  if (old.exists) {
    // A file that could not be opened for writing is refused, also for the superuser.
    if (old.directory || old.marked_read_only || !old.writable) return kAccessDenied;
    mode = old.mode;
    // A second name would keep the old bytes if a new file took this one's place.
    if (old.links > 1) return RewriteInPlace(mode);
  }
  temporary_.emplace();
  const IoResult code = temporary_->Create(target_, mode);
  if (code == kOk) {
    // The new file must belong to whoever the old one did (the board's user, when root runs
    // the program); where that cannot be given, only the old file itself keeps its owner.
    if (old.exists && temporary_->file().CopyOwnerAndMode(old) != kOk) {
      Abandon();
      return RewriteInPlace(mode);
    }
    return kOk;
  }
  Abandon();
  // Only a folder the operator may not write is worked round. Any other refusal (a full disk,
  // no free descriptor) would fail the rewrite too, after it had cut the old file.
  if (code != kAccessDenied) return code;
  return RewriteInPlace(mode);
}

IoResult FileReplacement::RewriteInPlace(unsigned mode) {
  // Cut and written anew under its own name: its owner, group, mode and other names stay.
  return in_place_.CreateOrTruncate(target_, mode);
}

IoResult FileReplacement::Write(std::string_view bytes) {
  HostFile& file = temporary_ ? temporary_->file() : in_place_;
  std::size_t stored = 0;
  return file.WriteAll(bytes, stored);
}

IoResult FileReplacement::Commit() {
  HostFile& file = temporary_ ? temporary_->file() : in_place_;
  if (const IoResult code = file.Sync(); code != kOk) return code;
  if (!temporary_) return in_place_.Close();
  if (const IoResult code = temporary_->MoveInto(target_); code != kOk) return code;
  temporary_.reset();
  // The new name must survive a crash too.
  SyncFolder(FolderOf(target_));
  return kOk;
}

}  // namespace host
