// The walk's waits for a record a board's node holds locked, which the pass, the preview and
// the undo share, seen through the pass in-process on a console whose pause does not wait:
// a read that a lock refuses is tried again, and a lock is tried again in slices of 10 ms.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/console.h"
#include "host/codes.h"
#include "host/file.h"
#include "support/fake_terminal.h"
#include "support/file_seam.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"
#include "userfile/grant_points.h"

namespace userfile {
namespace {

using testing_support::FixtureUser;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

void StartHeadless() {
  ASSERT_EQ(console::StartConsole(std::make_unique<testing_support::FakeTerminal>(false)),
            host::kOk);
}

// Where locks bar reads (Windows), a record a board's node holds locked refuses even its first
// read. The read is tried again until the node lets go, and the pass goes on as usual.
class LockedForAWhile final : public testing_support::ForwardingFile {
 public:
  explicit LockedForAWhile(int refusals) : refusals_(refusals) {}
  host::IoResult Read(std::span<std::uint8_t> into, std::size_t& got) override {
    // The second record, read after the first whole one, is held for a while.
    if (reads_ == 1 && refusals_ > 0) {
      --refusals_;
      got = 0;
      return host::kLockViolation;
    }
    ++reads_;
    return ForwardingFile::Read(into, got);
  }
  int refusals_left() const { return refusals_; }

 private:
  int refusals_;
  int reads_ = 0;
};

TEST(WalkLockTest, AReadALockRefusesIsTriedAgain) {
  testing_support::TempDir dir;
  const std::vector<FixtureUser> users = {
      {"u0", 1, {{26, 1}}}, {"u1", 2, {{26, 1}}}, {"u2", 3, {}}};
  WriteBytes(dir.File("user.lst"), testing_support::UserFileBytes(users));
  StartHeadless();
  LockedForAWhile file(5);
  EXPECT_EQ(GrantPoints({dir.path() + "/", "Z", 700, ""}, file), 0);
  EXPECT_EQ(file.refusals_left(), 0) << "the read was refused, and tried again";
  EXPECT_EQ(ReadBytes(dir.File("user.lst")), testing_support::ExpectedAfterPass(users, 26, 700));
}

// A record a node holds locked for a while is tried again in slices of 10 ms, so the pass goes
// on soon after the node lets go; each retry waits the slice, no longer.
class LockRefused final : public testing_support::ForwardingFile {
 public:
  explicit LockRefused(int refusals) : refusals_(refusals) {}
  host::IoResult Lock(std::int64_t offset, std::int64_t length) override {
    if (refusals_ > 0) {
      --refusals_;
      return host::kLockViolation;
    }
    return ForwardingFile::Lock(offset, length);
  }
  int refusals_left() const { return refusals_; }

 private:
  int refusals_;
};

TEST(WalkLockTest, ALockIsTriedAgainEvery10Ms) {
  testing_support::TempDir dir;
  const std::vector<FixtureUser> users = {{"u0", 1, {{26, 1}}}};
  WriteBytes(dir.File("user.lst"), testing_support::UserFileBytes(users));
  auto owned = std::make_unique<testing_support::FakeTerminal>(false);
  testing_support::FakeTerminal& terminal = *owned;
  terminal.set_sleeps(true);
  ASSERT_EQ(console::StartConsole(std::move(owned)), host::kOk);
  LockRefused file(20);
  EXPECT_EQ(GrantPoints({dir.path() + "/", "Z", 700, ""}, file), 0);
  EXPECT_EQ(file.refusals_left(), 0);
  // 20 retries, then the pause after the record.
  ASSERT_EQ(terminal.waited().size(), 21u);
  for (const auto wait : terminal.waited()) {
    EXPECT_LE(wait, std::chrono::milliseconds(10)) << "a retry waits one slice";
    EXPECT_GT(wait, std::chrono::milliseconds(0));
  }
  EXPECT_EQ(ReadBytes(dir.File("user.lst")), testing_support::ExpectedAfterPass(users, 26, 700));
}

}  // namespace
}  // namespace userfile
