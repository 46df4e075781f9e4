#pragma once
// A made-up board for terminal tests: a folder with a user file and maybe a settings file.

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/user_fixture.h"

namespace testing_support {

class Board {
 public:
  explicit Board(const std::vector<FixtureUser>& users) : users_(users) {
    WriteBytes(UserFilePath(), UserFileBytes(users));
  }
  /// The data path as the operator gives it: the folder with its final separator.
  std::string DataPath() const { return dir_.path() + "/"; }
  std::string UserFilePath() const { return dir_.File("user.lst"); }
  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::vector<std::uint8_t> UserFile() const { return ReadBytes(UserFilePath()); }
  std::vector<std::uint8_t> Original() const { return UserFileBytes(users_); }
  std::vector<std::uint8_t> AfterPass(int letter, std::int16_t points) const {
    return ExpectedAfterPass(users_, letter, points);
  }
  /// Writes the settings file, lines ended by CR LF.
  void WriteSettings(const std::string& path, const std::string& flag,
                     const std::string& points) const {
    WriteBytes(File("tallyq.cfg"), path + "\r\n" + flag + "\r\n" + points + "\r\n");
  }

 private:
  TempDir dir_;
  std::vector<FixtureUser> users_;
};

}  // namespace testing_support
