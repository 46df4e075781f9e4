// The point-granting pass as the operator sees it, and what it leaves in the user file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/lock_holder.h"
#include "support/pty_session.h"
#include "support/report.h"
#include "support/screen_checks.h"
#include "support/texts.h"

namespace {

using testing_support::kZ;

using testing_support::Board;
using testing_support::ExpectShown;
using testing_support::FixtureUser;
using testing_support::IsReport;
using testing_support::PtySession;
using testing_support::RunHeadless;

const std::vector<FixtureUser> kUsers = {
    {"Ada Quill", 120, {{kZ, 1}}},
    {"Bram Ledger", -40, {{1, 1}}},
    {"Cleo Tally", 7, {{kZ, 255}, {1, 1}}},
    {"Dov Marsh", 300, {}},
};

void ExpectHeaderAndLabels(const PtySession& s, const std::string& flag,
                           const std::string& points) {
  const std::string header =
      "            Giving all users with flag " + flag + " " + points + " filepoints";
  EXPECT_EQ(s.Row(4), header);
  ExpectShown(s, 1, 4, header, 5);
  ExpectShown(s, 10, 10, "User Name      : ", 9);
  ExpectShown(s, 10, 11, flag + " Flag?        : ", 9);
  ExpectShown(s, 10, 12, "User Old Fpts  : ", 9);
  ExpectShown(s, 10, 13, "User New Ftps  : ", 9);
}

// What the status panel's value column shows, 30 cells from column 28.
std::string Value(const PtySession& s, int row) {
  return s.Text(28, row, 30);
}
std::string Padded(const std::string& text) {
  return text + std::string(30 - text.size(), ' ');
}

TEST(PassTest, ATypicalRunGrantsThePointsToFlaggedUsersOnly) {
  Board board(kUsers);
  PtySession s({board.DataPath(), "Z", "500"}, board.path());
  const auto result = s.WaitExit();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 500));
  ExpectHeaderAndLabels(s, "Z", "500");
  // The last record, Dov Marsh, has no flag Z.
  ExpectShown(s, 28, 10, "Dov Marsh", 14);
  EXPECT_EQ(Value(s, 10), Padded("Dov Marsh"));
  ExpectShown(s, 28, 11, "No", 14);
  EXPECT_EQ(Value(s, 11), Padded("No"));
  ExpectShown(s, 28, 12, "300", 14);
  EXPECT_EQ(Value(s, 12), Padded("300"));
  EXPECT_EQ(Value(s, 13), Padded("300"));
  EXPECT_EQ(s.Row(14), "");
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.cursor_row(), 14);
  EXPECT_TRUE(s.EchoAndLineModeOn());
}

TEST(PassTest, FlagAndPointsVariants) {
  struct Case {
    const char* what;
    std::string flag;
    std::string points;
    int letter;  // the flag that must be granted, 0 for none
    std::int16_t value;
  } cases[] = {
      {"lower-case flag", "z", "500", kZ, 500},
      {"flag A", "A", "32767", 1, 32767},
      {"negative points", "Z", "-1000", kZ, -1000},
      {"hexadecimal points", "a", "$10", 1, 16},
      {"leading blank", "Z", " 12", kZ, 12},
      {"a digit names no flag", "1", "50", 0, 50},
      {"two letters name no flag", "ZZ", "50", 0, 50},
      {"an empty flag names no flag", "", "50", 0, 50},
  };
  for (const Case& c : cases) {
    Board board(kUsers);
    PtySession s({board.DataPath(), c.flag, c.points, "ignored", "too"}, board.path());
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(board.UserFile(), board.AfterPass(c.letter, c.value)) << c.what;
    ExpectHeaderAndLabels(s, c.flag, std::to_string(c.value));
    if (c.letter == 0) {
      EXPECT_EQ(Value(s, 11), Padded("No")) << c.what;
    }
  }
}

TEST(PassTest, NegativePointsAreShownAndStoredInTwosComplement) {
  Board board({{"Eve", 5, {{kZ, 1}}}});
  PtySession s({board.DataPath(), "Z", "-1000"}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  const auto bytes = board.UserFile();
  EXPECT_EQ(bytes[291], 0x18);
  EXPECT_EQ(bytes[292], 0xFC);
  EXPECT_EQ(Value(s, 11), Padded("Yes"));
  EXPECT_EQ(Value(s, 12), Padded("5"));
  EXPECT_EQ(Value(s, 13), Padded("-1000"));
}

TEST(PassTest, AShorterValueLeavesNoDigitOfTheOneBefore) {
  Board board({{"A long first name", 12345, {{kZ, 1}}}, {"Bo", 7, {}}});
  PtySession s({board.DataPath(), "Z", "-32768"}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(Value(s, 10), Padded("Bo"));
  EXPECT_EQ(Value(s, 12), Padded("7"));
  EXPECT_EQ(Value(s, 13), Padded("7"));
}

TEST(PassTest, AnEmptyUserFileShowsOnlyTheHeaderAndLabels) {
  Board board({});
  PtySession s({board.DataPath(), "Z", "5"}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  ExpectHeaderAndLabels(s, "Z", "5");
  for (int row = 10; row <= 13; ++row) EXPECT_EQ(Value(s, row), Padded("")) << row;
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.cursor_row(), 14);
  EXPECT_TRUE(board.UserFile().empty());
}

TEST(PassTest, NamesShowEveryByteAsItsGlyph) {
  // An Escape sequence that would clear a terminal, control bytes and bytes above 127.
  Board board({{std::string("A\x1b[2J\x01\x0f\x82\xdb\x7f") + "Z", 1, {}}});
  PtySession s({board.DataPath(), "Z", "5"}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.Text(28, 10, 11), "A←[2J☺☼é█⌂Z");
  EXPECT_EQ(s.Text(39, 10, 19), std::string(19, ' '));
  EXPECT_EQ(s.Row(1).substr(0, 20), "         Tallyquill!") << "the screen was not cleared";
  EXPECT_EQ(s.raw().find('\x01'), std::string::npos) << "no raw control byte reached the terminal";
  EXPECT_EQ(s.raw().find('\x0f'), std::string::npos);
}

TEST(PassTest, ANameLongerThan34CharactersWrapsToTheNextRow) {
  std::string name;
  for (int i = 0; i < 60; ++i) name += static_cast<char>('a' + i % 26);
  Board board({{name, 1, {}}});
  PtySession s({board.DataPath(), "Z", "5"}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  EXPECT_EQ(s.Text(28, 10, 53), name.substr(0, 53));
  EXPECT_EQ(s.Text(1, 11, 7), name.substr(53));
  EXPECT_EQ(s.Text(8, 11, 19), std::string(19, ' ')) << "the blanks after the name";
  EXPECT_EQ(Value(s, 11), Padded("No"));
}

// Each failure ends the pass with the report, its code as exit status, the header and labels
// shown, and the user file as far as the pass got.
TEST(PassTest, FailuresEndWithTheRunTimeErrorReport) {
  const std::vector<FixtureUser> users = {
      {"u1", 1, {{kZ, 1}}}, {"u2", 2, {{kZ, 1}}}, {"u3", 3, {}}};
  struct Case {
    const char* what;
    int code;
    // Readies the board; gives the data path to run with and the user file to expect after.
    std::function<std::string(Board&, std::vector<std::uint8_t>& want)> setup;
  } cases[] = {
      {"partial record", 100,
       [](Board& board, std::vector<std::uint8_t>& want) {
         auto bytes = board.Original();
         bytes.insert(bytes.end(), 10, 0xAB);
         testing_support::WriteBytes(board.UserFilePath(), bytes);
         want = board.AfterPass(kZ, 77);
         want.insert(want.end(), 10, 0xAB);
         return board.DataPath();
       }},
      {"missing file", 2,
       [](Board& board, std::vector<std::uint8_t>&) {
         unlink(board.UserFilePath().c_str());
         return board.DataPath();
       }},
      {"missing directory", 3,
       [](Board& board, std::vector<std::uint8_t>& want) {
         want = board.Original();
         return board.DataPath() + "gone/";
       }},
      {"no final separator", 2,
       [](Board& board, std::vector<std::uint8_t>& want) {
         want = board.Original();
         return board.path();
       }},
      {"a pipe for a user file", 25,
       [](Board& board, std::vector<std::uint8_t>&) {
         unlink(board.UserFilePath().c_str());
         mkfifo(board.UserFilePath().c_str(), 0644);
         return board.DataPath();
       }},
      {"read-only file", 5,
       [](Board& board, std::vector<std::uint8_t>& want) {
         chmod(board.UserFilePath().c_str(), 0444);
         want = board.Original();
         return board.DataPath();
       }},
  };
  for (const Case& c : cases) {
    Board board(users);
    std::vector<std::uint8_t> want;
    const std::string data_path = c.setup(board, want);
    PtySession s({data_path, "Z", "77"}, board.path());
    const auto result = s.WaitExit();
    EXPECT_EQ(result.status, c.code) << c.what;
    EXPECT_TRUE(IsReport(result.out, c.code)) << c.what;
    ExpectHeaderAndLabels(s, "Z", "77");
    if (c.code != 25) {
      EXPECT_EQ(board.UserFile(), want) << c.what;
    }
  }
  {
    Board board(users);
    std::vector<std::uint8_t> want;
    PtySession s({cases[0].setup(board, want), "Z", "77"}, board.path());
    s.WaitExit();
    EXPECT_EQ(Value(s, 10), Padded("u3")) << "all three whole records were handled";
  }
}

TEST(PassTest, SettingsFromTheSettingsFile) {
  Board board(kUsers);
  board.WriteSettings(board.DataPath(), "a", "250");
  PtySession s({}, board.path());
  EXPECT_EQ(s.WaitExit().status, 0);
  ExpectHeaderAndLabels(s, "a", "250");
  EXPECT_EQ(board.UserFile(), board.AfterPass(1, 250));
}

// Where an empty first argument reaches the program, the settings file is tried first; without
// one the arguments are used, and the empty data path names the current folder's user file.
TEST(PassTest, AnEmptyFirstArgument) {
  {
    Board board(kUsers);
    board.WriteSettings(board.DataPath(), "A", "11");
    PtySession s({"", "Z", "22"}, board.path());
    EXPECT_EQ(s.WaitExit().status, 0);
    EXPECT_EQ(board.UserFile(), board.AfterPass(1, 11)) << "the settings file holds";
  }
  {
    Board board(kUsers);
    PtySession s({"", "Z", "22"}, board.path());
    EXPECT_EQ(s.WaitExit().status, 0);
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 22)) << "the arguments hold";
  }
  {
    Board board(kUsers);
    PtySession s({"", "Z"}, board.path());
    EXPECT_EQ(s.WaitExit().status, 0);
    EXPECT_EQ(s.Row(12).substr(19), "Usage : TALQUIL pathtodata flag filepoints");
    EXPECT_EQ(board.UserFile(), board.Original());
  }
}

TEST(PassTest, WithoutATerminalTheJobIsDoneAllTheSame) {
  Board board(kUsers);
  const auto result = RunHeadless({board.DataPath(), "Z", "64"}, board.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 64));
}

TEST(PassTest, WithoutATerminalAFailureIsStillReported) {
  Board board(kUsers);
  const auto result = RunHeadless({board.DataPath() + "nowhere/", "Z", "64"}, board.path());
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(IsReport(result.out, 3));
}

// Each record is followed by a 10 ms pause, so N records take at least N x 10 ms, and, the
// pause being that short, well under 3 x N x 10 ms: a check of the order of magnitude, on a
// terminal and headless. How fast it is beyond that is the benchmark's business.
TEST(PassTest, EveryRecordIsFollowedByAPauseOf10Ms) {
  constexpr int kRecords = 100;
  const std::vector<FixtureUser> users(kRecords, FixtureUser{"someone", 1, {}});
  for (const bool on_terminal : {true, false}) {
    Board board(users);
    const auto start = std::chrono::steady_clock::now();
    int status = -1;
    if (on_terminal) {
      PtySession s({board.DataPath(), "Z", "5"}, board.path());
      status = s.WaitExit().status;
    } else {
      status = RunHeadless({board.DataPath(), "Z", "5"}, board.path()).status;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const char* where = on_terminal ? "on a terminal" : "headless";
    EXPECT_EQ(status, 0) << where;
    EXPECT_GE(elapsed, std::chrono::milliseconds(kRecords * 10)) << where;
    EXPECT_LT(elapsed, std::chrono::milliseconds(3 * kRecords * 10)) << where;
  }
}

// `count` users, every tenth with flag Z.
std::vector<FixtureUser> Users(int count) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < count; ++i) {
    FixtureUser user{"user " + std::to_string(i), static_cast<std::int16_t>(i % 100), {}};
    if (i % 10 == 0) user.flags = {{kZ, 1}};
    users.push_back(user);
  }
  return users;
}

// The share the progress row shows, or -1 when it shows none.
int ShareShown(const PtySession& s) {
  const std::string value = testing_support::Trimmed(s.Text(28, 16, 40));
  const std::size_t percent = value.find(" %, about ");
  return percent == std::string::npos ? -1 : std::stoi(value.substr(0, percent));
}

// A pass over 1,000 records or more shows on row 16 how far it has got, the share growing and
// the time left beside it; before the file is closed the row is erased, so the final screen
// and the cursor are the panel's alone.
TEST(PassTest, ALongPassShowsItsProgressAndErasesItAtTheEnd) {
  Board board(Users(1200));
  PtySession s({board.DataPath(), "Z", "5"}, board.path(), 80, 25);
  ASSERT_TRUE(s.WaitForText("Progress       : ", 10000)) << s.Dump();
  EXPECT_EQ(s.Text(10, 16, 17), "Progress       : ");
  EXPECT_EQ(s.Cell(10, 16).foreground, 9) << "the label in light blue";
  ASSERT_TRUE(s.WaitForText("about", 10000)) << s.Dump();
  s.ReadFor(1500);
  const int first = ShareShown(s);
  EXPECT_EQ(s.Cell(28, 16).foreground, 14) << "the value in yellow";
  EXPECT_NE(s.Row(16).find(" s left"), std::string::npos) << "seconds under 90 s: " << s.Row(16);
  s.ReadFor(2000);
  const int later = ShareShown(s);
  EXPECT_GE(first, 0) << s.Row(16);
  EXPECT_GT(later, first) << "the share grows";
  // Down to the end, each text the row shows stands whole: a shorter one leaves nothing of
  // the one before ("about 5 s leftt"), and the value starts at column 28 after a blank.
  const std::regex whole(" {9}Progress {7}:  [0-9]{1,3} %, about [0-9]+ (s|min) left");
  std::set<std::string> seen;
  while (s.Row(10).find("user 1199") == std::string::npos) {
    const std::string row = s.Row(16);
    if (row.empty()) break;
    seen.insert(row);
    EXPECT_TRUE(std::regex_match(row, whole)) << "row 16: \"" << row << "\"";
    EXPECT_EQ(s.Text(27, 16, 1), " ") << row;
    EXPECT_NE(s.Text(28, 16, 1), " ") << row;
    s.ReadFor(20);
  }
  EXPECT_GE(seen.size(), 3u) << "the row changed as the pass went on";
  const auto result = s.WaitExit(60000);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(s.Row(16), "") << "erased at the end";
  EXPECT_EQ(testing_support::Trimmed(s.Text(28, 10, 30)), "user 1199");
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.cursor_row(), 14);
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 5));
}

// Resized below 16 rows during a long pass, the screen has no progress row: nothing of it
// lands below the panel, and the pass ends with its final screen.
TEST(PassTest, AProgressRowOnATerminalResizedSmaller) {
  Board board(Users(1200));
  PtySession s({board.DataPath(), "Z", "5"}, board.path(), 80, 25);
  ASSERT_TRUE(s.WaitForText("about", 10000)) << s.Dump();
  s.Resize(80, 15);
  s.ReadFor(3000);
  for (int row = 14; row <= 15; ++row) {
    EXPECT_EQ(s.Row(row).find("about"), std::string::npos) << "row " << row << "\n" << s.Dump();
  }
  const auto result = s.WaitExit(60000);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(s.Row(14), "") << s.Dump();
  EXPECT_EQ(testing_support::Trimmed(s.Text(28, 10, 30)), "user 1199");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 5));
}

// The progress row's thresholds, each side of each: 1,000 records, 16 rows, 60 columns. The
// row is decided at the start, so a look just after the first records were shown tells.
TEST(PassTest, TheProgressRowsThresholds) {
  struct Case {
    const char* what;
    int users;
    int columns;
    int rows;
    bool shown;
  } cases[] = {
      {"1,000 records", 1000, 80, 25, true}, {"999 records", 999, 80, 25, false},
      {"16 rows", 1200, 80, 16, true},       {"15 rows", 1200, 80, 15, false},
      {"60 columns", 1200, 60, 25, true},    {"59 columns", 1200, 59, 25, false},
  };
  for (const Case& c : cases) {
    Board board(Users(c.users));
    PtySession s({board.DataPath(), "Z", "5"}, board.path(), c.columns, c.rows);
    ASSERT_TRUE(s.WaitForText("user 30", 10000)) << c.what << "\n" << s.Dump();
    s.ReadFor(100);
    EXPECT_EQ(s.raw().find("Progress") != std::string::npos, c.shown) << c.what;
    if (c.shown) {
      EXPECT_EQ(s.Text(10, 16, 17), "Progress       : ") << c.what << "\n" << s.Dump();
    }
    s.Signal(SIGTERM);
    EXPECT_EQ(s.WaitExit(5000).status, 255) << c.what;
  }
}

// Whatever ends a long pass, the progress row goes with it: a break, a failure with its
// report (a lock that does not go away, a partial record at the end), the normal end after
// the window was narrowed below 60 columns. The rest of the final screen is as it was.
TEST(PassTest, TheProgressRowIsErasedAtEveryEnding) {
  enum Ending { kBreak, kLockHeld, kPartialRecord, kNarrowed };
  struct Case {
    const char* what;
    Ending ending;
    int status;
  } cases[] = {{"a break", kBreak, 255},
               {"a record held locked (33)", kLockHeld, 33},
               {"a partial record (100)", kPartialRecord, 100},
               {"narrowed to 50 columns", kNarrowed, 0}};
  for (const Case& c : cases) {
    Board board(Users(c.ending == kLockHeld ? 1200 : 1000));
    if (c.ending == kPartialRecord) {
      auto bytes = board.Original();
      bytes.insert(bytes.end(), 100, 'x');
      testing_support::WriteBytes(board.UserFilePath(), bytes);
    }
    std::optional<testing_support::LockHolder> node;
    if (c.ending == kLockHeld) {
      // User 300 has flag Z: the pass waits there for 10 s, then gives up with 33.
      node.emplace(std::vector<std::string>{testing_support::LockHolderPath(), board.UserFilePath(),
                                            "300", "60000"});
      ASSERT_TRUE(node->locked());
    }
    PtySession s({board.DataPath(), "Z", "5"}, board.path(), 80, 25);
    ASSERT_TRUE(s.WaitForText("about", 10000)) << c.what << "\n" << s.Dump();
    if (c.ending == kBreak) {
      s.ReadFor(300);
      s.Send("\x03");
    }
    if (c.ending == kNarrowed) {
      s.ReadFor(300);
      s.Resize(50, 25);
    }
    const auto result = s.WaitExit(60000);
    EXPECT_EQ(result.status, c.status) << c.what;
    EXPECT_EQ(s.Row(16), "") << c.what << "\n" << s.Dump();
    if (c.ending != kNarrowed) {
      EXPECT_EQ(s.Row(4).find("Giving all users with flag Z 5 filepoints"), 12u) << c.what;
    }
    EXPECT_EQ(s.Text(10, 13, 17), "User New Ftps  : ") << c.what;
    if (c.ending == kBreak) {
      EXPECT_EQ(s.Row(14), "^C") << c.what << "\n" << s.Dump();
    } else if (c.status == 0) {
      EXPECT_EQ(s.cursor_column(), 1) << c.what;
      EXPECT_EQ(s.cursor_row(), 14) << c.what;
    } else {
      // The failure's told line comes below the screen, where the cursor stood.
      EXPECT_TRUE(s.Row(14).starts_with("talquil: ")) << c.what << "\n" << s.Dump();
    }
    if (c.status != 0 && c.status != 255) {
      EXPECT_TRUE(IsReport(result.out, c.status)) << c.what << ": " << result.out;
    }
  }
}

// Users added during the pass are counted once the pass has got to the count it took at the
// start: the row never says 100 % while records remain to be read.
TEST(PassTest, ThePassOfAGrowingFileNeverShows100PercentEarly) {
  Board board(Users(1000));
  const std::vector<std::uint8_t> grown = testing_support::UserFileBytes(Users(1800));
  PtySession s({board.DataPath(), "Z", "5"}, board.path(), 80, 25);
  ASSERT_TRUE(s.WaitForText("about", 10000)) << s.Dump();
  {
    // 800 users appended, as the board adds them, while the pass runs.
    const std::vector<std::uint8_t> added(
        grown.begin() + static_cast<long>(board.Original().size()), grown.end());
    std::FILE* file = std::fopen(board.UserFilePath().c_str(), "ab");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(added.data(), 1, added.size(), file), added.size());
    std::fclose(file);
  }
  bool saw_last = false;
  for (;;) {
    s.ReadFor(20);
    const std::string name = testing_support::Trimmed(s.Text(28, 10, 30));
    if (name == "user 1799") saw_last = true;
    if (saw_last || s.Row(16).empty()) break;
    ASSERT_LT(ShareShown(s), 100) << "at " << name << ": " << s.Row(16);
    ASSERT_EQ(s.Row(16).find('-'), std::string::npos) << "a time left below 0: " << s.Row(16);
  }
  EXPECT_TRUE(saw_last) << s.Dump();
  EXPECT_EQ(s.WaitExit(60000).status, 0);
  EXPECT_EQ(board.UserFile(), testing_support::ExpectedAfterPass(Users(1800), kZ, 5));
}

// A shorter file, a terminal of 15 rows, or no terminal at all: no progress row.
TEST(PassTest, NoProgressRowForShortFilesSmallTerminalsOrHeadless) {
  struct Case {
    const char* what;
    int users;
    int rows;
  } cases[] = {{"999 records", 999, 25}, {"a terminal of 15 rows", 1200, 15}};
  for (const Case& c : cases) {
    Board board(Users(c.users));
    PtySession s({board.DataPath(), "Z", "5"}, board.path(), 80, c.rows);
    EXPECT_EQ(s.WaitExit(60000).status, 0) << c.what;
    EXPECT_EQ(s.raw().find("Progress"), std::string::npos) << c.what;
    EXPECT_EQ(s.raw().find(" %, about "), std::string::npos) << c.what;
    EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 5)) << c.what;
  }
  Board board(Users(1200));
  const auto result = RunHeadless({board.DataPath(), "Z", "5"}, board.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(board.UserFile(), board.AfterPass(kZ, 5));
}

}  // namespace
