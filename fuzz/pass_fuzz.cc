// The pass over arbitrary user files, in-process on a console that does not wait. Whatever the
// file holds, the pass ends with 0 (whole records) or 100 (a partial record at the end), the
// file keeps its size, and each record is as before or has only its balance set to the points
// granted, and that only where its flag is set.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/host_file.h"
#include "console/io_status.h"
#include "support/fake_terminal.h"
#include "userfile/grant_points.h"

namespace {

constexpr std::size_t kRecord = 2389;

struct Ended {
  int status;
};

[[noreturn]] void ThrowEnding(int status) {
  throw Ended{status};
}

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
  if (size < 3) return 0;
  // The first byte picks the flag text, the next two the points; the rest is the user file.
  const char letter = static_cast<char>(data[0]);
  const std::string flag(data[0] % 7 == 0 ? 2 : 1, letter);
  const auto points = static_cast<std::int16_t>(data[1] | (data[2] << 8));
  const std::vector<std::uint8_t> before(data + 3, data + size);
  const std::string path = Folder() + "user.lst";
  Write(path, before);

  console::SetExitHookForTests(ThrowEnding);
  console::IoStatus = 0;
  console::StartConsole(std::make_unique<testing_support::FakeTerminal>(size % 2 == 0));
  int status = -1;
  try {
    userfile::GrantPoints(Folder(), flag, points);
  } catch (const Ended& ended) {
    status = ended.status;
  }
  const int want_status = before.size() % kRecord == 0 ? 0 : console::kPartialRecord;
  if (status != want_status) std::abort();

  const std::vector<std::uint8_t> after = Read(path);
  if (after.size() != before.size()) std::abort();
  int k = 0;
  if (flag.size() == 1 && ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
    k = (letter & 0x1F);
  }
  for (std::size_t r = 0; r + kRecord <= before.size(); r += kRecord) {
    const bool flagged = k != 0 && before[r + 855 + static_cast<std::size_t>(k)] != 0;
    for (std::size_t b = 0; b < kRecord; ++b) {
      std::uint8_t want = before[r + b];
      if (flagged && b == 291) want = static_cast<std::uint8_t>(points & 0xFF);
      if (flagged && b == 292) want = static_cast<std::uint8_t>((points >> 8) & 0xFF);
      if (after[r + b] != want) std::abort();
    }
  }
  for (std::size_t b = before.size() - before.size() % kRecord; b < before.size(); ++b) {
    if (after[b] != before[b]) std::abort();  // a partial record is never written
  }
  return 0;
}
