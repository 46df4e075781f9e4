// Writes "user.lst" of made-up users into a folder, for trying the program without touching
// a real board: talquil-sample-users DIR [COUNT]. Every third user has flag Z set, every fifth
// flag A; the other bytes hold a varying pattern, as a board's own data would. It never
// overwrites a file, and the count is bounded, so it cannot fill a disk.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "userfile/user_record.h"

namespace {

constexpr char kUsage[] = "usage: talquil-sample-users DIR [COUNT]\n";
constexpr long kMostUsers = 1000000;

// The count as a whole number from 1 to kMostUsers, digits only; 0 when it is anything else.
long CountOf(std::string_view text) {
  if (text.empty() || text.size() > 7) return 0;
  long count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + (c - '0');
  }
  return count <= kMostUsers ? count : 0;
}

// A failed file operation on `path`, told as the program's other messages are: its name first.
void Complain(const std::string& path) {
  (void)std::fprintf(stderr, "talquil-sample-users: %s: %s\n", path.c_str(), std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    return std::fputs("talquil-sample-users " TALLYQUILL_VERSION "\n", stdout) < 0 ||
                   std::fflush(stdout) != 0
               ? 1
               : 0;
  }
  if (argc >= 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help")) {
    // Help that could not be written is a failure, as for any tool.
    return std::fputs(kUsage, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
  }
  if (argc < 2 || argc > 3) {
    (void)std::fputs(kUsage, stderr);
    return 2;
  }
  const long count = argc > 2 ? CountOf(argv[2]) : 12;
  if (count == 0) {
    (void)std::fprintf(
        stderr,
        "talquil-sample-users: the count must be a whole number from 1 to %ld, not \"%s\"\n",
        kMostUsers, argv[2]);
    return 2;
  }
  std::string path = argv[1];
  if (!path.empty() && path.back() != '/') path += '/';
  path += "user.lst";
  std::FILE* out = std::fopen(path.c_str(), "wbx");
  if (out == nullptr) {
    Complain(path);
    return 1;
  }
  static const char* const kFirst[] = {"Ada", "Bram", "Cleo", "Dov", "Edda", "Finn", "Gwen"};
  static const char* const kLast[] = {"Quill", "Ledger", "Tally", "Marsh", "Oakes"};
  for (long i = 0; i < count; ++i) {
    userfile::UserRecord record;
    for (std::size_t b = 0; b < record.bytes.size(); ++b) {
      record.bytes[b] = static_cast<std::uint8_t>((b * 7 + static_cast<std::size_t>(i) * 13) % 251);
    }
    for (int k = 1; k <= userfile::kFlagCount; ++k) record.SetFlag(k, 0);
    record.SetName(std::string(kFirst[i % 7]) + " " + kLast[i % 5] + " " + std::to_string(i + 1));
    record.SetFilePoints(static_cast<std::int16_t>((i * 37) % 900));
    if (i % 3 == 0) record.SetFlag(26, 1);
    if (i % 5 == 0) record.SetFlag(1, 1);
    if (std::fwrite(record.bytes.data(), record.bytes.size(), 1, out) != 1) {
      Complain(path);
      return 1;
    }
  }
  if (std::fclose(out) != 0) {
    Complain(path);
    return 1;
  }
  std::printf("wrote %ld made-up users to %s\n", count, path.c_str());
  return 0;
}
