#pragma once
// The real program run under strace, which shows the system calls it makes and can make one
// of them fail, be delayed or bring a signal with it.

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/temp_dir.h"

namespace testing_support {

inline bool HaveStrace() {
  return access("/usr/bin/strace", X_OK) == 0;
}

/// Runs talquil headless in `cwd` under strace with `strace_args`.
inline RunResult UnderStrace(const std::vector<std::string>& args, const std::string& cwd,
                             const std::vector<std::string>& strace_args,
                             StartOptions options = {}) {
  options.launcher = "/usr/bin/strace";
  options.launcher_args = strace_args;
  return RunHeadless(args, cwd, {}, -1, 60000, options);
}

/// The lines of strace's log `log`.
inline std::vector<std::string> LogLines(const std::string& log) {
  const auto bytes = ReadBytes(log);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
