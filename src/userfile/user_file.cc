// The user file's record operations: open, read, the locked rewrite with its undo, close.

#include "userfile/user_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/codes.h"
#include "host/file.h"
#include "userfile/user_record.h"

namespace userfile {
namespace {

using host::IoResult;
using host::kOk;

std::string_view BytesOf(const UserRecord& record) {
  return {reinterpret_cast<const char*>(record.bytes.data()), kRecordSize};
}

std::int64_t OffsetOf(std::int64_t n) {
  return n * static_cast<std::int64_t>(kRecordSize);
}

}  // namespace

IoResult UserFile::Open(host::FileAccess access) {
  if (!bound_) return host::kFileNotBound;
  if (opened_ && !file_.IsOpen()) return host::kFileNotOpen;
  if (!opened_) {
    if (const IoResult code = file_.Open(name_, access); code != kOk) return code;
  }
  // A file marked read-only for everyone stays unchanged, whoever runs the program; a device
  // holds no records, and reading one (/dev/zero) may never end.
  const bool read_only = access == host::FileAccess::kReadWrite && file_.MarkedReadOnly();
  const bool device = !read_only && file_.IsDevice();
  if (read_only || device) {
    (void)file_.Close();
    if (read_only) return {host::kAccessDenied, "the file is marked read-only"};
    return {host::kAccessDenied, "a device or a socket, not a file of records"};
  }
  std::int64_t start = 0;
  no_positions_ = file_.Position(start);
  position_ = 0;
  return kOk;
}

IoResult UserFile::ReadRecord(UserRecord& record, bool& ended) {
  ended = false;
  if (!file_.IsOpen()) return host::kFileNotOpen;
  if (no_positions_ != kOk) return no_positions_;
  if (read_ahead_) return ReadRecordAhead(record, ended);
  std::size_t have = 0;
  while (have < kRecordSize) {
    std::size_t got = 0;
    const IoResult code =
        file_.Read(std::span(record.bytes).subspan(have, kRecordSize - have), got);
    if (code == host::kLockViolation && have > 0) {
      // Back to the record's start, so that the read can be tried again whole.
      position_ -= static_cast<std::int64_t>(have);
      if (const IoResult back = file_.Seek(position_); back != kOk) return back;
    }
    if (code != kOk) return code;
    if (got == 0) {
      ended = have == 0;
      return ended ? kOk : host::kPartialRecord;
    }
    have += got;
    position_ += static_cast<std::int64_t>(got);
  }
  return kOk;
}

IoResult UserFile::ReadRecordAhead(UserRecord& record, bool& ended) {
  // A block of records at a time, about what cat reads; what is left of a record at a block's
  // end moves to the front.
  constexpr std::size_t kBlock = 55 * kRecordSize;
  if (ahead_.size() != kBlock) ahead_.resize(kBlock);
  while (ahead_end_ - ahead_at_ < kRecordSize) {
    const std::size_t have = ahead_end_ - ahead_at_;
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_at_), have, ahead_.begin());
    ahead_at_ = 0;
    ahead_end_ = have;
    std::size_t got = 0;
    const IoResult code = file_.Read(std::span(ahead_).subspan(have), got);
    if (code != kOk) return code;
    ahead_end_ += got;
    if (got == 0) {
      ended = have == 0;
      return ended ? kOk : host::kPartialRecord;
    }
  }
  std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_at_), kRecordSize,
              record.bytes.begin());
  ahead_at_ += kRecordSize;
  position_ += static_cast<std::int64_t>(kRecordSize);
  return kOk;
}

IoResult UserFile::SeekRecord(std::int64_t n) {
  if (!file_.IsOpen()) return host::kFileNotOpen;
  if (const IoResult code = file_.Seek(OffsetOf(n)); code != kOk) return code;
  position_ = OffsetOf(n);
  ahead_at_ = 0;
  ahead_end_ = 0;
  return kOk;
}

RewriteOutcome UserFile::RewriteRecord(std::int64_t n, const RecordChange& change,
                                       UserRecord& record) {
  if (!file_.IsOpen()) return RewriteOutcome::Of(host::kFileNotOpen);
  const std::int64_t offset = OffsetOf(n);
  constexpr auto kLength = static_cast<std::int64_t>(kRecordSize);
  if (const IoResult code = file_.Lock(offset, kLength); code != kOk) {
    return RewriteOutcome::Of(code);
  }
  const RewriteOutcome outcome = RewriteLocked(offset, change, record);
  file_.Unlock(offset, kLength);
  return outcome;
}

RewriteOutcome UserFile::RewriteLocked(std::int64_t offset, const RecordChange& change,
                                       UserRecord& record) {
  std::size_t got = 0;
  if (const IoResult code = file_.ReadAt(offset, record.bytes, got); code != kOk) {
    return RewriteOutcome::Of(code);
  }
  if (got < kRecordSize) return RewriteOutcome::Of(host::kPartialRecord);
  const UserRecord as_read = record;
  const RecordChangeResult changed = change(record);
  if (changed.result != kOk || !changed.write) {
    record = as_read;
    return {changed.result, changed.result != kOk ? changed.file : std::string_view(), false};
  }
  std::size_t stored = 0;
  const IoResult code = file_.WriteAllAt(offset, BytesOf(record), stored);
  if (code == kOk) return RewriteOutcome::Of(kOk);
  // A record half rewritten is worse than none: put back what the failed write changed. The bytes
  // below the point where it stopped were stored, so they can be stored again.
  if (stored > 0) {
    std::size_t restored = 0;
    const IoResult undo = file_.WriteAllAt(offset, BytesOf(as_read).substr(0, stored), restored);
    if (undo != kOk) return {undo, {}, true};
  }
  return RewriteOutcome::Of(code);
}

IoResult UserFile::CountRecords(std::int64_t& count) {
  if (!file_.IsOpen()) return host::kFileNotOpen;
  std::int64_t size = 0;
  if (const IoResult code = file_.Size(size); code != kOk) return code;
  count = size / static_cast<std::int64_t>(kRecordSize);
  return kOk;
}

IoResult UserFile::Sync() {
  if (!file_.IsOpen()) return host::kFileNotOpen;
  return file_.Sync();
}

IoResult UserFile::Close() {
  if (!file_.IsOpen()) return host::kFileNotOpen;
  return file_.Close();
}

}  // namespace userfile
