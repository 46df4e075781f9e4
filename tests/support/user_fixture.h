#pragma once
// Small user files for tests, built by hand apart from the code under test: records of 2389
// bytes whose unnamed bytes hold a pattern that differs from record to record, so a stray
// change anywhere in a record shows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace testing_support {

/// The size of a user record, and the places of its fields, as the board lays them out.
constexpr std::size_t kRecordBytes = 2389;
constexpr std::size_t kPointsAt = 291;  // low byte, then high byte
constexpr std::size_t kFlagOfA = 856;   // the flag of letter k is at 855 + k

struct FixtureUser {
  std::string name;
  std::int16_t points = 0;
  /// Letter number (1-26) and the byte it holds; all other flags are 0.
  std::vector<std::pair<int, std::uint8_t>> flags;
};

/// The bytes of one record, the `index`-th of its file.
std::vector<std::uint8_t> MakeRecord(const FixtureUser& user, int index);
std::vector<std::uint8_t> UserFileBytes(const std::vector<FixtureUser>& users);
/// The file a correct pass leaves: `points` in every record whose flag `letter` is set.
std::vector<std::uint8_t> ExpectedAfterPass(const std::vector<FixtureUser>& users, int letter,
                                            std::int16_t points);
/// Puts `points` in the balance of the record that starts at `record` in `bytes`.
void PutPoints(std::vector<std::uint8_t>& bytes, std::size_t record, std::int16_t points);

/// A rewrite's change that sets the balance to `points`, as the pass's does.
inline userfile::UserFile::RecordChange SetBalance(std::int16_t points) {
  return [points](userfile::UserRecord& record) {
    record.SetFilePoints(points);
    return userfile::RecordChangeResult{};
  };
}

}  // namespace testing_support
