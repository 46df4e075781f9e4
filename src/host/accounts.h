#pragma once
// The system's accounts, as the program names them to the operator: who owns a file.

#include <optional>
#include <string>
#include <string_view>

#include "host/paths.h"

namespace host {

/// Whether files have owners and permission bits that the program can look at: on a POSIX
/// system, as its paths tell (kPosixPaths), not on Windows.
inline constexpr bool kFilesHaveOwners = kPosixPaths;
/// The account the program runs as (its effective user); 0 where files have no owners.
unsigned CurrentAccount();
/// Account `account` as a person reads it: its name and number, "nobody (65534)", or the
/// number alone where the system's list of accounts does not hold it.
std::string AccountName(unsigned account);
/// The name that `list`, the text of a POSIX system's list of accounts (/etc/passwd), gives
/// account number `account`: the name of the first line that reads "name:password:number:..."
/// with `account`'s number in decimal; none where no line does. Lines end with LF; a line
/// short of its number's field, or with another number there, names nothing, and neither does
/// a comment ("#...") nor a line of NIS's ("+name:..." or "-name:...").
std::optional<std::string> AccountNameIn(std::string_view list, unsigned account);

}  // namespace host
