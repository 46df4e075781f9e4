#pragma once
// The program's entry: the banner, the choice between the configuration mode and the
// point-granting pass, and the settings for the pass.

#include <string>
#include <vector>

namespace driver {

/// Runs the program on its arguments (the program's name left out) and returns its exit
/// status. A failed operation or a break ends the program on the way.
int RunProgram(const std::vector<std::string>& arguments);

}  // namespace driver
