// The accounts of a POSIX system: the one the program runs as, and the names in its list.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/accounts.h"
#include "host/codes.h"
#include "host/file.h"

namespace host {

unsigned CurrentAccount() {
  return static_cast<unsigned>(geteuid());
}

std::string AccountName(unsigned account) {
  // The list of accounts read as it stands (the C library's own look-up needs shared
  // libraries that a static program lacks).
  const std::string number = std::to_string(account);
  HostFile list;
  std::string text;
  if (list.Open("/etc/passwd", FileAccess::kRead) == kOk) {
    std::uint8_t block[4096];
    std::size_t got = 0;
    while (text.size() < (std::size_t{1} << 20) && list.Read(block, got) == kOk && got > 0) {
      text.append(reinterpret_cast<const char*>(block), got);
    }
  }
  const std::optional<std::string> name = AccountNameIn(text, account);
  return name ? *name + " (" + number + ")" : number;
}

}  // namespace host
