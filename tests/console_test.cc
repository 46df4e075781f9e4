// The console on a fake terminal: each update goes out whole, in one piece, and a terminal
// that cannot take more gets the newest screen once it can, never a backlog.

#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "support/emulator.h"
#include "support/fake_terminal.h"

namespace console {
namespace {

using testing_support::Emulator;
using testing_support::FakeTerminal;

FakeTerminal& StartOnFake() {
  auto fake = std::make_unique<FakeTerminal>(true);
  FakeTerminal& kept = *fake;
  EXPECT_EQ(StartConsole(std::move(fake)), host::kOk);
  return kept;
}

TEST(ConsoleTest, EachUpdateIsSentInOnePiece) {
  FakeTerminal& fake = StartOnFake();
  // Far more than any write size a terminal driver might split at.
  for (int row = 1; row <= 20; ++row) {
    MoveCursor(1, row);
    SetTextColor(static_cast<std::uint8_t>(row % 16));
    WriteText(std::string(79, static_cast<char>(0xB0 + row)));
  }
  Pause(10);
  ASSERT_EQ(fake.sends().size(), 1u);
  EXPECT_GT(fake.sends()[0].size(), 4000u);
  EXPECT_EQ(fake.waits(), 1);

  MoveCursor(28, 10);
  WriteText("one record's values");
  Pause(10);
  ASSERT_EQ(fake.sends().size(), 2u) << "one more update, one more piece";
  Pause(10);
  EXPECT_EQ(fake.sends().size(), 2u) << "nothing changed, nothing sent";

  Emulator emu(80, 25);
  emu.Feed(fake.sent());
  EXPECT_EQ(emu.Text(28, 10, 19), "one record's values");
  EXPECT_EQ(emu.Text(1, 1, 3), "▒▒▒");
}

TEST(ConsoleTest, ABusyTerminalGetsTheNewestScreenOnceItCanTakeMore) {
  FakeTerminal& fake = StartOnFake();
  WriteText("first");
  Pause(10);
  ASSERT_EQ(fake.sends().size(), 1u);
  fake.set_busy(true);
  for (int i = 0; i < 50; ++i) {
    MoveCursor(28, 10);
    WriteText("record " + std::to_string(i) + "   ");
    Pause(10);
  }
  EXPECT_EQ(fake.sends().size(), 1u) << "nothing more is queued while the terminal is busy";
  EXPECT_EQ(fake.waits(), 51) << "the pauses keep their pace all the same";
  fake.set_busy(false);
  Pause(10);
  // The update the line would not take is sent as it drains; then one more update brings it
  // up to date.
  ASSERT_EQ(fake.sends().size(), 3u) << "one update brings it up to date";
  Emulator emu(80, 25);
  emu.Feed(fake.sent());
  EXPECT_EQ(emu.Text(28, 10, 12), "record 49   ");
  EXPECT_NE(fake.sends()[1].find("record 0"), std::string::npos) << "the update held";
  EXPECT_EQ(fake.sends()[2].find("record 48"), std::string::npos) << "no stale record sent";
}

}  // namespace
// Every run starts its console before it writes or reads: an operation on a console that was
// never started is the program's own fault, and ends it at once rather than drawing on a
// screen nobody set up.
TEST(ConsoleDeathTest, AConsoleThatWasNeverStartedIsAProgrammingError) {
  // A fresh process, in which no other test has started a console.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(console::WriteText("x"), "the console was never started");
}

}  // namespace console
