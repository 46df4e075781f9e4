#pragma once
// The program's entry: the banner, the choice between the configuration mode and the
// point-granting pass, and the settings for the pass.

namespace driver {

/// Runs the program on its command line. Every way through ends the program.
[[noreturn]] void RunProgram(int argc, const char* const* argv);

}  // namespace driver
