#pragma once
// Small user files for tests: records whose unnamed bytes hold a pattern that differs from
// record to record, so a stray change anywhere in a record shows.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "userfile/user_record.h"

namespace testing_support {

struct FixtureUser {
  std::string name;
  std::int16_t points = 0;
  /// Letter number (1-26) and the byte it holds; all other flags are 0.
  std::vector<std::pair<int, std::uint8_t>> flags;
};

userfile::UserRecord MakeRecord(const FixtureUser& user, int index);
std::vector<std::uint8_t> UserFileBytes(const std::vector<FixtureUser>& users);
/// The file a correct pass leaves: `points` in every record whose flag `letter` is set.
std::vector<std::uint8_t> ExpectedAfterPass(const std::vector<FixtureUser>& users, int letter,
                                            std::int16_t points);

}  // namespace testing_support
