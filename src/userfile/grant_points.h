#pragma once
// The point-granting pass: every user whose chosen letter flag is set gets `Points` file
// points, each record shown on the status panel while it is handled.

#include <cstdint>
#include <string_view>

#include "host/codes.h"
#include "host/file.h"
#include "userfile/user_file.h"

namespace userfile {

/// Walks the user file `DataPath` + "user.lst", kept in `file`, and returns the exit status
/// after the last record, 0. A failed file or console operation ends the program with the
/// run-time error report, and a break ends it as a break does.
int GrantPoints(std::string_view DataPath, std::string_view FlagText, std::int16_t Points,
                host::File& file);

/// Where a walk over the user file ended: host::kOk after the last record or at a break that
/// came after a file operation, else the code of the file operation that failed. `line` is
/// the line of that operation, for the report.
struct PassOutcome {
  host::IoCode code = host::kOk;
  int line = 0;
};

/// The records of the open `file` from where it stands to its end, each shown on the status
/// panel, the flagged ones rewritten with `Points`, and a pause after each. Stops at the first
/// failed file operation.
PassOutcome WalkUserFile(UserFile& file, std::string_view FlagText, std::int16_t Points);

}  // namespace userfile
