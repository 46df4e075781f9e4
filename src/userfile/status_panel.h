#pragma once
// The status panel of the pass: the heading that says what the pass grants, then four labelled
// rows that show the record in hand, its name, whether its flag is set, its balance before and
// after. Labels stand at column 10 and values at column 28 of rows 10 to 13.

#include <cstdint>
#include <string_view>

#include "userfile/user_record.h"

namespace userfile {

/// The heading in magenta, then the four labels in light blue; `FlagText` leads the flag's.
void ShowPanel(std::string_view FlagText, std::int16_t Points);

/// The values of the record just read, in yellow: its name, its balance, whether its flag is
/// set and its balance after the pass (`new_points` for a flagged record, else the balance).
/// Each value is followed by blanks that wipe a longer one of the record before.
void ShowRecord(const UserRecord& record, bool flag_set, std::int16_t new_points);

}  // namespace userfile
