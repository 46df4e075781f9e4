#pragma once
// The program's entry: the banner, the choice between the configuration mode and the
// point-granting pass, and the settings for the pass.

#include <functional>
#include <string>
#include <vector>

namespace driver {

/// Runs the program on its arguments (the program's name left out) and returns its exit
/// status. A failed operation or a break ends the program on the way.
int RunProgram(const std::vector<std::string>& arguments);

/// Runs `body`, main's whole work, and ends the program with the exit status it returns. An
/// allocation failure that escapes it ends the program with the report for "not enough
/// memory", any other exception but an ending with the report for a general failure (162);
/// either way the terminal is given back first, never left raw.
[[noreturn]] void RunToTheEnd(const std::function<int()>& body);

}  // namespace driver
