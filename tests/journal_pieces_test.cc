// The journal's reader as the undo drives it: a journal comes a block at a time, its lines
// split anywhere between two blocks, and is read the same whatever the split; a journal that
// names more than its bounds allow is refused without holding the rest.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "userfile/journal.h"

namespace userfile {
namespace {

const std::string kHeader =
    "talquil journal 1\nuser file /b/user.lst\nflag Z\npoints 500\nstarted "
    "2026-12-25T17:40:00Z\n";

// `text` fed in two pieces, split after byte `at`, then in pieces of `step` bytes.
ReadJournal FedSplit(std::string_view text, std::size_t at) {
  JournalParser parser;
  if (parser.Feed(text.substr(0, at))) parser.Feed(text.substr(at));
  return parser.Finish();
}
ReadJournal FedInSteps(std::string_view text, std::size_t step) {
  JournalParser parser;
  for (std::size_t at = 0; at < text.size(); at += step) {
    if (!parser.Feed(text.substr(at, step))) break;
  }
  return parser.Finish();
}

void ExpectSame(const ReadJournal& read, const ReadJournal& whole, const std::string& how) {
  EXPECT_EQ(read.damaged_line, whole.damaged_line) << how;
  EXPECT_EQ(read.far_too_long, whole.far_too_long) << how;
  EXPECT_EQ(read.header, whole.header) << how;
  EXPECT_EQ(read.entries, whole.entries) << how;
  EXPECT_EQ(read.maybe_cut, whole.maybe_cut) << how;
}

// Whole journals, cut ones and damaged ones read the same split at every byte, and fed a byte,
// two bytes or seven bytes at a time, as they read whole.
TEST(JournalPiecesTest, AJournalReadsTheSameWhereverItsBlocksSplitIt) {
  const std::string journals[] = {
      kHeader + "record 1 5 500 Gwen Oakes\nrecord 3 7 500 \\x1b[2J\nended 0\n",
      kHeader + "record 1 5 500 A\nrecord 3 7 500 Gw\nended 101\n",
      kHeader + "record 1 5 500 A\nrec\nended 101\n",
      kHeader + "record 1 5 500 A\nrecord 2 6 5",
      kHeader + "record 1 5 500 A\nrecord 1 6 500 A\n",
      kHeader + "record 1 5 500 A\nhello\nended 0\n",
  };
  for (const std::string& text : journals) {
    const ReadJournal whole = ParseJournal(text);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      ExpectSame(FedSplit(text, at), whole, "split after byte " + std::to_string(at));
    }
    for (const std::size_t step : {1, 2, 7}) {
      ExpectSame(FedInSteps(text, step), whole, "fed " + std::to_string(step) + " at a time");
    }
  }
  EXPECT_EQ(FedInSteps(journals[0], 3).entries.size(), 2u);
}

// The entries held stop at the bound, whatever their number or the length of their names: the
// journal is refused, not held; one just within the bound is read whole.
TEST(JournalPiecesTest, AJournalPastItsBoundIsRefusedWithoutBeingHeld) {
  const std::size_t per_entry = JournalBounds::kEntryCost;
  JournalBounds bounds;
  bounds.most_held = 3 * per_entry + 10;
  const struct Case {
    const char* what;
    std::string body;
    bool too_long;
    std::size_t held;  // entries read
  } cases[] = {
      {"three short names", "record 0 1 5 \nrecord 1 1 5 A\nrecord 2 1 5 B\nended 0\n", false, 3},
      {"four short names", "record 0 1 5 \nrecord 1 1 5 A\nrecord 2 1 5 B\nrecord 3 1 5 \n", true,
       3},
      {"three names, one long", "record 0 1 5 \nrecord 1 1 5 A\nrecord 2 1 5 ABCDEFGHIJK\n", true,
       2},
  };
  for (const Case& c : cases) {
    JournalParser parser(bounds);
    EXPECT_EQ(parser.Feed(kHeader + c.body), !c.too_long) << c.what;
    EXPECT_LE(parser.EntryBytesHeld(), bounds.most_held) << c.what;
    if (c.too_long) {
      EXPECT_FALSE(parser.Feed("record 9 1 5 \n")) << c.what << ": nothing is taken after it";
    }
    const ReadJournal read = parser.Finish();
    EXPECT_EQ(read.far_too_long, c.too_long) << c.what;
    EXPECT_EQ(read.damaged_line, 0) << c.what;
    EXPECT_EQ(read.entries.size(), c.held) << c.what;
  }
}

}  // namespace
}  // namespace userfile
