#pragma once
// The point-granting pass: every user whose chosen letter flag is set gets `Points` file
// points, each record shown on the status panel while it is handled.

#include <cstdint>
#include <string_view>

#include "userfile/user_file.h"

namespace userfile {

/// Walks the user file `DataPath` + "user.lst" and ends the program: exit status 0 after the
/// last record, or the run-time error report when a file or console operation fails.
[[noreturn]] void GrantPoints(std::string_view DataPath, std::string_view FlagText,
                              std::int16_t Points);

/// The same pass over `file`, which the caller has not yet bound or opened.
[[noreturn]] void GrantPoints(std::string_view DataPath, std::string_view FlagText,
                              std::int16_t Points, UserFile& file);

}  // namespace userfile
