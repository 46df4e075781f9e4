#pragma once
// The status panel of the pass: a heading, then four labelled rows that show the record in
// hand. Labels stand at column 10 and values at column 28 of rows 10 to 13; what they say is
// the pass's. Each value is followed by blanks that wipe a longer one of the record before.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace userfile {

/// The panel's rows, from the top.
enum class PanelRow { kFirst = 10, kSecond = 11, kThird = 12, kFourth = 13 };

/// The heading, in magenta, two rows below where the cursor stands, then the four labels in
/// light blue.
void ShowPanel(std::string_view heading, const std::array<std::string, 4>& labels);

/// Shows `text` as the value of `row`, in the colour set last, followed by `blanks`.
void ShowValue(PanelRow row, std::string_view text, std::string_view blanks);
/// The same for a number, in decimal.
void ShowValue(PanelRow row, long long value, std::string_view blanks);

/// The blanks after a name: enough to wipe the longest name a board keeps (35 characters),
/// and never fewer than 19.
std::string_view BlanksAfterName(std::size_t name_length);

}  // namespace userfile
