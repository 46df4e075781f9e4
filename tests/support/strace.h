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

/// Whether the call `line` of strace's log, its descriptors shown with their files (-y), is on
/// the journal `journal` (an absolute name): under its name, or as the unnamed file it is made
/// as in its folder until its header is in it, which strace shows as "<FOLDER/#123>(deleted)"
/// for as long as it is open.
inline bool OnJournal(const std::string& line, const std::string& journal) {
  const std::string folder = journal.substr(0, journal.rfind('/') + 1);
  return line.find("<" + journal + ">") != std::string::npos ||
         line.find("<" + folder + "#") != std::string::npos;
}

/// The journal `journal`'s writes in `calls`, the lines of strace's log of write calls alone
/// (-y, trace=write): the place of each among all the write calls, counted from 1 as inject's
/// when= counts them. The journal is the only file a headless pass writes until it ends, but
/// strace can tell the journal by its name only once it has one: an inject aimed at it counts
/// every write, at the places found here in a run of the same pass.
inline std::vector<int> JournalWrites(const std::vector<std::string>& calls,
                                      const std::string& journal) {
  std::vector<int> places;
  int place = 0;
  for (const std::string& line : calls) {
    if (!line.starts_with("write(")) continue;
    ++place;
    if (OnJournal(line, journal)) places.push_back(place);
  }
  return places;
}

/// Whether every write of a headless pass until it ends is its journal's, so that an inject
/// may count the pass's writes to aim at the journal's. Not in a sanitized program: its checks
/// of memory (of a vtable's pointer, say) write to a pipe of its own, anywhere among them.
#ifdef TALQUIL_SANITIZED
inline constexpr bool kOnlyTheJournalIsWritten = false;
#else
inline constexpr bool kOnlyTheJournalIsWritten = true;
#endif
inline constexpr char kOthersWrite[] =
    "a sanitized program's own writes come among the journal's, which the fault counts";

/// The lines of strace's log `log`.
inline std::vector<std::string> LogLines(const std::string& log) {
  const auto bytes = ReadBytes(log);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
