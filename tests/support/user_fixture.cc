#include "support/user_fixture.h"

namespace testing_support {

userfile::UserRecord MakeRecord(const FixtureUser& user, int index) {
  userfile::UserRecord record;
  for (std::size_t b = 0; b < record.bytes.size(); ++b) {
    record.bytes[b] = static_cast<std::uint8_t>(b * 31 + static_cast<std::size_t>(index) * 17 + 5);
  }
  for (int k = 1; k <= userfile::kFlagCount; ++k) record.SetFlag(k, 0);
  for (const auto& [k, value] : user.flags) record.SetFlag(k, value);
  record.SetName(user.name);
  record.SetFilePoints(user.points);
  return record;
}

std::vector<std::uint8_t> UserFileBytes(const std::vector<FixtureUser>& users) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < users.size(); ++i) {
    const userfile::UserRecord r = MakeRecord(users[i], static_cast<int>(i));
    bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
  }
  return bytes;
}

std::vector<std::uint8_t> ExpectedAfterPass(const std::vector<FixtureUser>& users, int letter,
                                            std::int16_t points) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < users.size(); ++i) {
    userfile::UserRecord r = MakeRecord(users[i], static_cast<int>(i));
    if (letter != 0 && r.FlagSet(letter)) r.SetFilePoints(points);
    bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
  }
  return bytes;
}

}  // namespace testing_support
