/*
 * Builds user files in memory, records joined in order, and the contents expected after a pass.
 * The expected file starts from the same generated bytes and changes only flagged users' balances,
 * so a comparison exposes any other difference.
 */
#include "support/user_fixture.h"

namespace testing_support {
namespace {

bool HasFlag(const FixtureUser& user, int letter) {
  for (const auto& [k, value] : user.flags) {
    if (k == letter && value != 0) return true;
  }
  return false;
}

}  // namespace

void PutPoints(std::vector<std::uint8_t>& bytes, std::size_t record, std::int16_t points) {
  const auto raw = static_cast<std::uint16_t>(points);
  // Low byte first: -40 is 0xFFD8 and is stored as D8, FF.
  bytes[record + kPointsAt] = static_cast<std::uint8_t>(raw & 0xFF);
  bytes[record + kPointsAt + 1] = static_cast<std::uint8_t>(raw >> 8);
}

std::vector<std::uint8_t> MakeRecord(const FixtureUser& user, int index) {
  std::vector<std::uint8_t> record(kRecordBytes);
  for (std::size_t b = 0; b < record.size(); ++b) {
    // The cast keeps the sum modulo 256: byte 10 of record 2 is 310 + 34 + 5 = 349, stored as 93.
    record[b] = static_cast<std::uint8_t>(b * 31 + static_cast<std::size_t>(index) * 17 + 5);
  }
  // The pattern would leave stray flags set, so all 26 are cleared before the user's own go in.
  for (int k = 1; k <= 26; ++k) record[kFlagOfA - 1 + static_cast<std::size_t>(k)] = 0;
  for (const auto& [k, value] : user.flags) {
    record[kFlagOfA - 1 + static_cast<std::size_t>(k)] = value;
  }
  // The name's length comes first, its text from byte 1; bytes after the name keep the pattern.
  record[0] = static_cast<std::uint8_t>(user.name.size());
  for (std::size_t i = 0; i < user.name.size(); ++i) {
    record[1 + i] = static_cast<std::uint8_t>(user.name[i]);
  }
  PutPoints(record, 0, user.points);
  return record;
}

std::vector<std::uint8_t> UserFileBytes(const std::vector<FixtureUser>& users) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < users.size(); ++i) {
    const auto r = MakeRecord(users[i], static_cast<int>(i));
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

std::vector<std::uint8_t> ExpectedAfterPass(const std::vector<FixtureUser>& users, int letter,
                                            std::int16_t points) {
  std::vector<std::uint8_t> bytes = UserFileBytes(users);
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (HasFlag(users[i], letter)) PutPoints(bytes, i * kRecordBytes, points);
  }
  return bytes;
}

}  // namespace testing_support
