// The pass over arbitrary user files, in-process on a console that does not wait, on a disk
// that may cut one record write short at any byte. Whatever the file holds, the pass ends
// after the last record (whole records), with the partial-record code (a partial record at the
// end), or with the short-write code at the cut write; the file keeps its size; each record
// before the cut is as before or has only its balance set to the points granted, and that only
// where its flag is set; the record whose write was cut and every record after it are as
// before.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/codes.h"
#include "host/process.h"
#include "support/fake_terminal.h"
#include "support/file_seam.h"
#include "userfile/grant_points.h"
#include "userfile/user_file.h"

namespace {

constexpr std::size_t kRecord = 2389;

// How many record writes there can be before the cut one; past that no write is cut.
constexpr unsigned kCutWrites = 4;

// A disk that stores only the first `keep` bytes of the write numbered `cut` (from 0), and
// then fails it as a full disk does; every other write, the undo included, is stored whole.
class CuttingFile final : public testing_support::ForwardingFile {
 public:
  CuttingFile(unsigned cut, std::size_t keep) : cut_(cut), keep_(keep) {}
  host::IoResult WriteAllAt(std::int64_t offset, std::string_view bytes,
                            std::size_t& stored) override {
    if (writes_++ != cut_) return ForwardingFile::WriteAllAt(offset, bytes, stored);
    const host::IoResult code = ForwardingFile::WriteAllAt(offset, bytes.substr(0, keep_), stored);
    return code != host::kOk ? code : host::kShortWrite;
  }

 private:
  unsigned cut_;
  std::size_t keep_;
  unsigned writes_ = 0;
};

std::string Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/talquil-fuzz.XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return std::string(name) + "/";
  }();
  return folder;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, f) != 1) std::abort();
  std::fclose(f);
}

std::vector<std::uint8_t> Read(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  // The first byte picks the flag text, the next two the points, the two after them the cut
  // write and where it is cut; the rest is the user file.
  const char letter = static_cast<char>(data[0]);
  const std::string flag(data[0] % 7 == 0 ? 2 : 1, letter);
  const auto points = static_cast<std::int16_t>(data[1] | (data[2] << 8));
  const unsigned cut_value = (data[3] | (data[4] << 8)) % (kRecord * (kCutWrites + 1));
  const unsigned cut_write = static_cast<unsigned>(cut_value / kRecord);  // kCutWrites: none
  const std::size_t cut_keep = cut_value % kRecord;
  const std::vector<std::uint8_t> before(data + 5, data + size);
  const std::string path = Folder() + "user.lst";
  Write(path, before);

  if (console::StartConsole(std::make_unique<testing_support::FakeTerminal>(size % 2 == 0)) !=
      host::kOk) {
    std::abort();
  }
  CuttingFile disk(cut_write, cut_keep);
  userfile::UserFile users(disk);
  users.Bind(path);
  if (users.Open() != host::kOk) std::abort();
  userfile::PointsGrant grant(flag, points);
  const userfile::WalkOutcome outcome = userfile::WalkRecords(users, grant, 10);
  if (users.Close() != host::kOk || host::BreakRequested()) std::abort();

  const std::vector<std::uint8_t> after = Read(path);
  if (after.size() != before.size()) std::abort();
  int k = 0;
  if (flag.size() == 1 && ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
    k = (letter & 0x1F);
  }
  unsigned flagged_seen = 0;
  bool cut_reached = false;
  for (std::size_t r = 0; r + kRecord <= before.size(); r += kRecord) {
    bool flagged = k != 0 && before[r + 855 + static_cast<std::size_t>(k)] != 0;
    if (flagged && flagged_seen++ == cut_write) cut_reached = true;
    // The cut record was put back as it was, and the pass went no further.
    if (cut_reached) flagged = false;
    for (std::size_t b = 0; b < kRecord; ++b) {
      std::uint8_t want = before[r + b];
      if (flagged && b == 291) want = static_cast<std::uint8_t>(points & 0xFF);
      if (flagged && b == 292) want = static_cast<std::uint8_t>((points >> 8) & 0xFF);
      if (after[r + b] != want) std::abort();
    }
  }
  const host::IoCode want = cut_reached                    ? host::kShortWrite
                            : before.size() % kRecord == 0 ? host::kOk
                                                           : host::kPartialRecord;
  if (outcome.result != want) std::abort();
  for (std::size_t b = before.size() - before.size() % kRecord; b < before.size(); ++b) {
    if (after[b] != before[b]) std::abort();  // a partial record is never written
  }
  return 0;
}
