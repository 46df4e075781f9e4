#pragma once
// The configuration mode, and the tests it puts to its three answers.

#include <string>

namespace driver {

/// Asks for the data path, the flag and the file points until each answer passes its test,
/// writes the settings file and asks the operator to start the program again. Returns the
/// run's exit status, 0.
int RunConfigMode();

/// The tests the configuration mode puts to its answers.
bool PathAnswerPasses(const std::string& answer);
bool FlagAnswerPasses(const std::string& answer);
bool PointsAnswerPasses(const std::string& answer);

}  // namespace driver
