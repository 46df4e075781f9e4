// However a walk ends part-way, its step is told before the ending goes on: out of memory and
// an exception nothing foresaw as much as a failure or a break, so that a journal gets its
// last line and a preview or an undo says what it did before the report.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/process.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"
#include "userfile/walk.h"

namespace userfile {
namespace {

// A step that throws `thrown` when it reads record 1 (0: nothing), and notes what it is told.
class ThrowingStep final : public WalkStep {
 public:
  explicit ThrowingStep(int thrown) : thrown_(thrown) {}
  bool Consider(std::int64_t n, const UserRecord&) override {
    if (n == 1 && thrown_ != 0) {
      if (thrown_ == host::kOutOfMemory) throw std::bad_alloc();
      if (thrown_ == host::kGeneralFailure) throw std::length_error("unforeseen");
      host::Ending ending;
      ending.status = thrown_;
      throw ending;
    }
    return false;
  }
  RecordChangeResult Change(std::int64_t, UserRecord&) override {
    return RecordChangeResult::LeftAsItIs();
  }
  void Done() override { done_ = true; }
  void Finished(int status) override {
    ended_.push_back(status);
    open_when_finished_ = file_ != nullptr && file_->IsOpen();
  }

  bool done_ = false;
  std::vector<int> ended_;
  const host::File* file_ = nullptr;  // the walk's, where the test looks at it
  bool open_when_finished_ = false;

 private:
  int thrown_;
};

TEST(WalkEndingTest, AStepIsToldOfEveryEndingPartWayAndTheEndingGoesOn) {
  ASSERT_EQ(console::StartConsole(std::make_unique<testing_support::FakeTerminal>(false)),
            host::kOk);
  testing_support::TempDir dir;
  const std::string path = dir.File("user.lst");
  testing_support::WriteBytes(
      path, testing_support::UserFileBytes({{"a", 1, {}}, {"b", 2, {}}, {"c", 3, {}}}));
  for (const int thrown :
       {static_cast<int>(host::kOutOfMemory), 255, 101, static_cast<int>(host::kGeneralFailure)}) {
    ThrowingStep step(thrown);
    host::HostFile file;
    int status = -1;
    try {
      RunWalk(path, file, step, UnwatchedWalk(ending::Unit::kPreview, host::FileAccess::kRead));
    } catch (const std::bad_alloc&) {
      status = host::kOutOfMemory;
    } catch (const std::length_error&) {
      status = host::kGeneralFailure;
    } catch (const host::Ending& ending) {
      status = ending.status;
    }
    EXPECT_EQ(status, thrown) << "the ending goes on";
    EXPECT_EQ(step.ended_, std::vector<int>{thrown}) << thrown;
    EXPECT_FALSE(step.done_) << thrown;
  }
}

// A walk that goes through finishes its step once too, with 0, after its last record is done
// and the user file closed: the one place where a step puts down how it ended.
TEST(WalkEndingTest, AGoodWalkFinishesItsStepOnceWithZero) {
  ASSERT_EQ(console::StartConsole(std::make_unique<testing_support::FakeTerminal>(false)),
            host::kOk);
  testing_support::TempDir dir;
  const std::string path = dir.File("user.lst");
  testing_support::WriteBytes(path, testing_support::UserFileBytes({{"a", 1, {}}, {"b", 2, {}}}));
  ThrowingStep step(0);
  host::HostFile file;
  step.file_ = &file;
  RunWalk(path, file, step, UnwatchedWalk(ending::Unit::kPreview, host::FileAccess::kRead));
  EXPECT_TRUE(step.done_);
  EXPECT_EQ(step.ended_, std::vector<int>{0});
  EXPECT_FALSE(step.open_when_finished_) << "finished once the file is closed";
}

}  // namespace
}  // namespace userfile
