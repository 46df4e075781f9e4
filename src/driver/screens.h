#pragma once
// The banner every run starts with, and the two screens that end a run whose settings are
// missing or whose points text is no number.

#include <string_view>

namespace driver {

/// Clears the screen and shows the banner in yellow on row 1; leaves the cursor at the start
/// of row 2 with light blue current.
void ShowBanner();

/// Tells the operator how to give the settings; returns the run's exit status, 0.
int UsageScreen();

/// Tells the operator that `points_text` is no number; returns the run's exit status, 0.
int NotANumberScreen(std::string_view points_text);

}  // namespace driver
