// The system's list of accounts, read as it stands.

#include "host/accounts.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

std::optional<std::string> AccountNameIn(std::string_view list, unsigned account) {
  const std::string number = std::to_string(account);
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view line = list.substr(at, end - at);
    at = end + 1;
    // A comment, and the lines that draw in another list's accounts or keep them out (NIS's
    // "+name" and "-name"), are no account of this list's.
    if (line.starts_with('#') || line.starts_with('+') || line.starts_with('-')) continue;
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    const std::size_t third =
        second == std::string_view::npos ? second : line.find(':', second + 1);
    if (third == std::string_view::npos) continue;
    if (line.substr(second + 1, third - second - 1) == number) {
      return std::string(line.substr(0, first));
    }
  }
  return std::nullopt;
}

}  // namespace host
