#pragma once

#include <string>

namespace driver {

/// Asks for the data path, the flag and the file points until each answer passes its test,
/// writes the settings file and asks the operator to start the program again. Returns the
/// run's exit status, 0.
int RunConfigMode();

/// Whether the system's own paths begin with '/', so that such an answer names the data path.
#ifdef _WIN32
constexpr bool kPosixPaths = false;
#else
constexpr bool kPosixPaths = true;
#endif

/// The tests the configuration mode puts to its answers.
bool PathAnswerPasses(const std::string& answer);
bool FlagAnswerPasses(const std::string& answer);
bool PointsAnswerPasses(const std::string& answer);

}  // namespace driver
