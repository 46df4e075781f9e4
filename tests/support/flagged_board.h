#pragma once
// What the tests of the preview and the undo share: a board whose flagged users include one
// holding the points already and one whose name would drive a terminal, and ways to read the
// record numbers from their lines, a journal and a screen.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/texts.h"
#include "support/user_fixture.h"

namespace testing_support {

// A board of `count` users where flag Z is set on every third, one of them holding 500 already, and
// where one name carries bytes that would drive a terminal.
inline std::vector<FixtureUser> FlaggedBoard(int count) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < count; ++i) {
    FixtureUser user{"user " + std::to_string(i), static_cast<std::int16_t>(i * 7 - 40), {}};
    if (i % 3 == 0) user.flags = {{kZ, 1}};
    users.push_back(user);
  }
  if (count > 3) users[3].points = 500;
  if (count > 6) users[6].name = "Gwen \033]2;X\007\x9b";
  return users;
}

// `count` users named "user 0" on, each holding its number of file points, flag Z set on
// every `every`-th from the first.
inline std::vector<FixtureUser> NumberedUsers(int count, int every) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < count; ++i) {
    FixtureUser user{"user " + std::to_string(i), static_cast<std::int16_t>(i), {}};
    if (i % every == 0) user.flags = {{kZ, 1}};
    users.push_back(user);
  }
  return users;
}

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The record numbers of the lines that begin with `prefix`, a number and `after`.
inline std::vector<int> Numbers(const std::string& text, const std::string& prefix,
                                const std::string& after) {
  std::vector<int> numbers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (!line.starts_with(prefix)) continue;
    const std::string rest = line.substr(prefix.size());
    const std::size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || rest.compare(digits, after.size(), after)) {
      continue;
    }
    numbers.push_back(std::stoi(rest));
  }
  return numbers;
}
// In a journal: "record 12 793 500 Gwen Oakes".
inline std::vector<int> Journaled(const std::string& journal) {
  return Numbers(Text(ReadBytes(journal)), "record ", " ");
}

// The last row of the screen that begins with `start` and is not blank.
inline std::string LastRowWith(const PtySession& s, const std::string& start) {
  for (int row = 25; row >= 1; --row) {
    const std::string text = Trimmed(s.Row(row));
    if (!text.empty() && text.starts_with(start)) return text;
  }
  return {};
}

inline struct timespec ModificationTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

}  // namespace testing_support
