// A file's safe replacement, built on the system's file steps.

#include "host/replacement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"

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
    if (old.links > 1) return RewriteInPlace(mode, true);
  }
  temporary_.emplace();
  const IoResult code = temporary_->Create(target_, mode);
  if (code == kOk) {
    // The new file must belong to whoever the old one did (the board's user, when root runs
    // the program); where that cannot be given, only the old file itself keeps its owner.
    if (old.exists && temporary_->file().CopyOwnerAndMode(old) != kOk) {
      Abandon();
      return RewriteInPlace(mode, true);
    }
    return kOk;
  }
  Abandon();
  // Only a folder the operator may not write is worked round. Any other refusal (a full disk,
  // no free descriptor) would fail the rewrite too, after it had cut the old file.
  if (code != kAccessDenied) return code;
  return RewriteInPlace(mode, old.exists);
}

IoResult FileReplacement::RewriteInPlace(unsigned mode, bool exists) {
  // Written over under its own name: its owner, group, mode and other names stay. The old
  // bytes stay whole until the new ones are, all of them, written over them (see Commit).
  in_place_bytes_.clear();
  if (exists) return in_place_.Open(target_, FileAccess::kReadWrite);
  return in_place_.CreateOrTruncate(target_, mode);
}

IoResult FileReplacement::Write(std::string_view bytes) {
  if (!temporary_) {
    in_place_bytes_.append(bytes);
    return kOk;
  }
  std::size_t stored = 0;
  return temporary_->file().WriteAll(bytes, stored);
}

IoResult FileReplacement::CommitInPlace() {
  const std::string_view bytes = in_place_bytes_;
  const auto new_size = static_cast<std::int64_t>(bytes.size());
  // The old bytes the new ones cover, to put back should the write fail part-way.
  std::int64_t old_size = 0;
  if (const IoResult code = in_place_.Size(old_size); code != kOk) return code;
  std::string old(static_cast<std::size_t>(std::min(new_size, old_size)), '\0');
  std::size_t got = 0;
  const std::span<std::uint8_t> into(reinterpret_cast<std::uint8_t*>(old.data()), old.size());
  if (const IoResult code = in_place_.ReadAt(0, into, got); code != kOk) return code;
  old.resize(got);
  // Room for the new bytes set aside first: a full disk or a size limit then refuses the
  // rewrite before a byte of the old is written over, where a write stopped part-way inside
  // the first lines would leave a new data path over an old flag should the old bytes' put-back
  // be refused too. Where the room was refused, the file is given back its old length.
  if (new_size > old_size) {
    if (const IoResult code = in_place_.Reserve(new_size); code != kOk) {
      std::int64_t now = 0;
      if (in_place_.Size(now) == kOk && now != old_size) (void)in_place_.SetSize(old_size);
      return code;
    }
  }
  // One write over the old bytes, on the disk, and only then the cut: a crash at any moment
  // leaves the file no shorter than the old bytes or the new, never empty.
  std::size_t stored = 0;
  if (const IoResult code = in_place_.WriteAllAt(0, bytes, stored); code != kOk) {
    // The old bytes put back go to the disk, and only then the cut to their old length, itself
    // synced: else a power cut soon after could leave the new settings' first part there (cut
    // short, even), though the operator was told the old ones were kept.
    if (stored > 0 && in_place_.WriteAllAt(0, old, stored) == kOk) {
      (void)in_place_.Sync();
      if (new_size > old_size && in_place_.SetSize(old_size) == kOk) (void)in_place_.Sync();
    }
    return code;
  }
  if (const IoResult code = in_place_.Sync(); code != kOk) return code;
  if (new_size < old_size) {
    if (const IoResult code = in_place_.SetSize(new_size); code != kOk) return code;
    if (const IoResult code = in_place_.Sync(); code != kOk) return code;
  }
  return in_place_.Close();
}

IoResult FileReplacement::Commit() {
  if (!temporary_) return CommitInPlace();
  if (const IoResult code = temporary_->file().Sync(); code != kOk) return code;
  if (const IoResult code = temporary_->MoveInto(target_); code != kOk) return code;
  temporary_.reset();
  // The new name must survive a crash too; where the folder cannot be synced, the settings
  // are in place all the same, and the old ones were never lost.
  (void)SyncFolder(FolderOf(target_));
  return kOk;
}

}  // namespace host
