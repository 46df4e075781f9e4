#pragma once
// The program's entry: the banner, the choice between the configuration mode and the
// point-granting pass, and the settings for the pass.

namespace driver {

/// Runs the program on its command line. Every way through ends the program.
[[noreturn]] void RunProgram(int argc, const char* const* argv);

/// Clears the screen and shows the banner in yellow on row 1; leaves the cursor at the start
/// of row 2 with light blue current.
void ShowBanner();

}  // namespace driver
