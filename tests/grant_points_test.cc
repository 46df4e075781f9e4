// The pass over a user file too large to run with real pauses: in-process, on a console whose
// pause does not wait.

#include "userfile/grant_points.h"

#include <gtest/gtest.h>

#include <fstream>

#include "console/console.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"

namespace userfile {
namespace {

using testing_support::FixtureUser;
using testing_support::MakeRecord;

TEST(GrantPointsDeathTest, RewritesTheRightRecordsPastRecord32767) {
  testing_support::TempDir dir;
  const std::string path = dir.File("user.lst");
  constexpr int kRecords = 40000;
  const std::vector<int> flagged = {0, 32767, 32768, 32769, 39999};
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kRecords; ++i) {
      FixtureUser u{"user " + std::to_string(i), static_cast<std::int16_t>(i % 1000), {}};
      if (std::find(flagged.begin(), flagged.end(), i) != flagged.end()) u.flags = {{7, 1}};
      const UserRecord r = MakeRecord(u, i);
      out.write(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize);
    }
  }
  EXPECT_EXIT(
      {
        console::StartConsole(std::make_unique<testing_support::FakeTerminal>(false));
        GrantPoints(dir.path() + "/", "g", 4321);
      },
      testing::ExitedWithCode(0), "");

  std::ifstream in(path, std::ios::binary);
  UserRecord r;
  for (int i = 0; i < kRecords; ++i) {
    in.read(reinterpret_cast<char*>(r.bytes.data()), kRecordSize);
    ASSERT_TRUE(in) << i;
    const bool is_flagged = std::find(flagged.begin(), flagged.end(), i) != flagged.end();
    UserRecord want = MakeRecord({"user " + std::to_string(i), static_cast<std::int16_t>(i % 1000),
                                  is_flagged ? std::vector<std::pair<int, std::uint8_t>>{{7, 1}}
                                             : std::vector<std::pair<int, std::uint8_t>>{}},
                                 i);
    if (is_flagged) {
      want.bytes[291] = 4321 & 0xFF;
      want.bytes[292] = 4321 >> 8;
    }
    ASSERT_EQ(r.bytes, want.bytes) << "record " << i;
  }
}

}  // namespace
}  // namespace userfile
