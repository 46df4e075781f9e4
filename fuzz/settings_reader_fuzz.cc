// The settings file's line reader over any bytes: a line never holds a CR or a Ctrl-Z, keeps
// no more than it may, is cut only when the file's line was longer, and reading stops at the
// end of the data.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t keep = data[0] % 8;  // small limits reach the cutting quickly
  std::size_t at = 1;
  std::size_t handed = 0;
  driver::SettingsLineReader reader([&]() -> int {
    if (at >= size) return -1;
    ++handed;
    return data[at++];
  });
  std::size_t taken = 0;
  for (int line = 0; line < 6; ++line) {
    const std::string text = reader.ReadLine(keep);
    if (text.size() > keep) std::abort();
    if (text.find('\r') != std::string::npos || text.find('\x1a') != std::string::npos) {
      std::abort();
    }
    if (reader.cut() && text.size() != keep) std::abort();
    taken += text.size();
  }
  if (taken > size || handed > size) std::abort();
  return 0;
}
