#include "support/user_fixture.h"

namespace testing_support {
namespace {

// The layout is written out here by hand, apart from the code under test: name length at 0,
// characters from 1, balance low byte first at 291, the flag of letter k at 855 + k.
void PutPoints(userfile::UserRecord& r, std::int16_t points) {
  const auto raw = static_cast<std::uint16_t>(points);
  r.bytes[291] = static_cast<std::uint8_t>(raw & 0xFF);
  r.bytes[292] = static_cast<std::uint8_t>(raw >> 8);
}

bool HasFlag(const FixtureUser& user, int letter) {
  for (const auto& [k, value] : user.flags) {
    if (k == letter && value != 0) return true;
  }
  return false;
}

}  // namespace

userfile::UserRecord MakeRecord(const FixtureUser& user, int index) {
  userfile::UserRecord record;
  for (std::size_t b = 0; b < record.bytes.size(); ++b) {
    record.bytes[b] = static_cast<std::uint8_t>(b * 31 + static_cast<std::size_t>(index) * 17 + 5);
  }
  for (int k = 1; k <= 26; ++k) record.bytes[855 + static_cast<std::size_t>(k)] = 0;
  for (const auto& [k, value] : user.flags) record.bytes[855 + static_cast<std::size_t>(k)] = value;
  record.bytes[0] = static_cast<std::uint8_t>(user.name.size());
  for (std::size_t i = 0; i < user.name.size(); ++i) {
    record.bytes[1 + i] = static_cast<std::uint8_t>(user.name[i]);
  }
  PutPoints(record, user.points);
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
    if (HasFlag(users[i], letter)) PutPoints(r, points);
    bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
  }
  return bytes;
}

}  // namespace testing_support
