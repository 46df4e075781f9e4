// The journal's lines on their own: every field reads back to its bytes, and a journal changed
// or cut anywhere is refused at the line where it stops reading back.

#include "userfile/journal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace userfile {
namespace {

// Covers NUL, the line feed and the backslash, the bytes most likely to break a format of text
// lines; appending char by char keeps the NUL.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(JournalTest, EveryFieldReadsBackToItsBytes) {
  const JournalHeader header{"/srv/my board/\\data\n\033[2J/user.lst",
                             "z\x9b",
                             -32768,
                             "2026-12-25T17:40:00Z",
                             4294967296,
                             "node 1\033]0;\xff"};
  const std::vector<JournalEntry> entries = {
      {0, 793, 500, "Gwen Oakes"},
      {12, -1, 32767, AllBytes()},
      {32768, 0, 0, ""},
      {5000000000, 32767, -32768, " lead and trail "},
  };
  std::string text = JournalHeaderText(header);
  for (const JournalEntry& entry : entries) text += JournalEntryLine(entry);
  text += JournalEndLine(0);
  // Each line is printable ASCII: nothing in it can end a line early or drive a terminal.
  for (const char c : text) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << static_cast<int>(c);
  }
  const ReadJournal read = ParseJournal(text);
  EXPECT_EQ(read.damaged_line, 0);
  EXPECT_EQ(read.header, header);
  std::vector<JournalEntry> read_entries;
  for (const auto& [record, entry] : read.entries) read_entries.push_back(entry);
  EXPECT_EQ(read_entries, entries);
  EXPECT_EQ(JournalEntryLine(entries[0]), "record 0 793 500 Gwen Oakes\n");
}

TEST(JournalTest, AJournalThatDoesNotReadBackIsRefusedAtItsLine) {
  const std::string header =
      "talquil journal 1\nuser file /b/user.lst\nflag Z\npoints 500\nstarted "
      "2026-12-25T17:40:00Z\n";
  struct Case {
    const char* what;
    std::string text;
    int line;  // 0: it reads back
  } cases[] = {
      {"a whole journal", header + "record 1 5 500 A\nended 0\n", 0},
      {"no last line (a kill)", header + "record 1 5 500 A\n", 0},
      {"a record's line cut by a kill", header + "record 1 5 500 A\nrecord 3 7 5", 0},
      {"an empty file", "", 1},
      {"another first line", "talquil journal 2\n", 1},
      {"no user file", "talquil journal 1\nflag Z\n", 2},
      {"points past 16 bits", "talquil journal 1\nuser file /b\nflag Z\npoints 40000\n", 4},
      {"points with a leading zero", "talquil journal 1\nuser file /b\nflag Z\npoints 0500\n", 4},
      {"no start", "talquil journal 1\nuser file /b\nflag Z\npoints 5\n", 5},
      {"a balance that is no number", header + "record 1 5 5x0 A\n", 6},
      {"a negative record", header + "record -1 5 500 A\n", 6},
      {"a raw control byte in a name", header + "record 1 5 500 A\tB\n", 6},
      {"an escape written another way", header + "record 1 5 500 \\x4A\n", 6},
      {"a printable byte escaped", header + "record 1 5 500 \\x4a\n", 6},
      {"a backslash not escaped", header + "record 1 5 500 a\\b\n", 6},
      {"an empty user file", "talquil journal 1\nuser file \nflag Z\n", 2},
      {"an end that is no number", header + "record 1 5 500 A\nended x\n", 7},
      {"an end with a sign", header + "ended +0\n", 6},
      {"a cut line after the end", header + "record 1 5 500 A\nended 101\nrec", 8},
      {"a cut record's line before a failing end",
       header + "record 1 5 500 A\nrecord 3 7\nended 101\n", 0},
      {"a record's line cut inside its key before a failing end",
       header + "record 1 5 500 A\nrec\nended 101\n", 0},
      {"a record's line cut to a letter before a failing end", header + "r\nended 101\n", 0},
      {"a cut record's line before a good end", header + "record 1 5 500 A\nrecord 3 7\nended 0\n",
       7},
      {"a cut record's line with its line end, last", header + "record 3 7\n", 6},
      {"a cut record's line before another", header + "record 3 7\nrecord 4 7 5 B\nended 101\n", 6},
      {"a cut line that is no record's", header + "hello\nended 101\n", 6},
      {"a blank line before a failing end", header + "\nended 101\n", 6},
      {"a line far too long", header + "record 1 5 500 " + std::string(70000, 'a') + "\n", 6},
      {"upper-case hex digits", header + "record 1 5 500 \\x0A\n", 6},
      {"a record twice", header + "record 1 5 500 A\nrecord 1 6 500 A\n", 7},
      {"a line after the end", header + "ended 0\nrecord 1 5 500 A\n", 7},
      {"an unknown line", header + "record 1 5 500 A\nhello\n", 7},
      {"CR LF line ends", "talquil journal 1\r\n", 1},
      // A crash on a file system that grows a file before its data reaches the disk leaves
      // what the last write appended as zero bytes: a cut line, where nothing follows.
      {"a last line of zero bytes", header + "record 1 5 500 A\n" + std::string(17, '\0'), 0},
      {"a record's line cut by zero bytes",
       header + "record 1 5 500 A\nrecord 3 7 5" + std::string(6, '\0'), 0},
      {"a record's line torn by zero bytes, its line end written",
       header + "record 1 5 500 A\n" + std::string(9, '\0') + "500 B\n", 0},
      {"a failing end cut short after a cut line", header + "record 1 5 500 A\nrecord 3 7\nended 1",
       0},
      {"the failing end after a cut line torn by zero bytes",
       header + "record 1 5 500 A\nrecord 3 7\n" + std::string(9, '\0') + "\n", 0},
      {"zero bytes for the failing end after a cut line",
       header + "record 1 5 500 A\nrecord 3 7\n" + std::string(10, '\0'), 0},
      {"zero bytes for the end after whole lines",
       header + "record 1 5 500 A\n" + std::string(8, '\0'), 0},
      {"a line after zero bytes", header + std::string(17, '\0') + "\nrecord 1 5 500 A\n", 6},
      // The line after a line of zero bytes was written after it: those bytes are no crash's.
      {"a cut line after zero bytes", header + std::string(17, '\0') + "\nrecord 1 5", 6},
      {"zero bytes after zero bytes", header + std::string(4, '\0') + "\n" + std::string(4, '\0'),
       6},
      {"zero bytes and a line after a cut line",
       header + "record 3 7\n" + std::string(4, '\0') + "\nended 101\n", 7},
      {"zero bytes after the end", header + "ended 0\n" + std::string(8, '\0'), 7},
      {"zero bytes in the header",
       "talquil journal 1\nuser file /b/user.lst\n" + std::string(7, '\0'), 3},
      {"the pass's process", header + "process 4242 node1\nrecord 1 5 500 A\nended 0\n", 0},
      {"the pass's process on an unnamed machine", header + "process 4242 \nended 0\n", 0},
      {"a process numbered 0", header + "process 0 node1\nended 0\n", 6},
      {"a process without its machine", header + "process 4242\nended 0\n", 6},
      {"a process after a record", header + "record 1 5 500 A\nprocess 4242 node1\n", 7},
      {"a process twice", header + "process 4242 a\nprocess 4242 a\n", 7},
  };
  for (const Case& c : cases) {
    const ReadJournal read = ParseJournal(c.text);
    EXPECT_EQ(read.damaged_line, c.line) << c.what;
  }
  EXPECT_EQ(ParseJournal(header + "record 1 5 500 A\nrecord 3 7 5").entries.size(), 1u)
      << "a cut line names no record";
  // A record's line just before a failing end may be cut inside its name: it is marked so.
  const ReadJournal cut = ParseJournal(header + "record 1 5 500 A\nrecord 3 7 500 Gw\nended 101\n");
  EXPECT_EQ(cut.damaged_line, 0);
  EXPECT_EQ(cut.maybe_cut, 3);
  EXPECT_EQ(ParseJournal(header + "record 3 7 500 Gw\nended 0\n").maybe_cut, -1);
  EXPECT_EQ(ParseJournal(header + "record 3 7 500 Gw\n").maybe_cut, -1);
}

// The header is known whole at the first byte that cannot start a process line after its
// fifth line, so that what follows it need not be read; a journal with its last line says so.
TEST(JournalTest, TheHeaderIsKnownWholeWithoutTheLinesAfterIt) {
  const std::string header =
      "talquil journal 1\nuser file /b/user.lst\nflag Z\npoints 500\nstarted "
      "2026-12-25T17:40:00Z\n";
  const struct Case {
    std::string text;
    bool whole;
  } cases[] = {
      {header.substr(0, header.size() - 1), false},
      {header, false},
      {header + "r", true},
      {header + "e", true},
      {header + "proc", false},
      {header + "process 42 node", false},
      {header + "process 42 node\n", true},
      {"talquil journal 2\n", true},
  };
  for (const Case& c : cases) {
    JournalParser parser;
    (void)parser.Feed(c.text);
    EXPECT_EQ(parser.HeaderRead(), c.whole) << c.text.substr(header.size() - 5);
  }
  EXPECT_TRUE(ParseJournal(header + "ended 0\n").ended);
  EXPECT_FALSE(ParseJournal(header + "record 1 5 500 A\n").ended);
}

// The undo reads a journal a block at a time, and a line may end anywhere in a block: fed in
// pieces of any sizes, cut anywhere (inside a line, at its end, inside an escape, among zero
// bytes, empty pieces too), a journal reads as it does fed whole, up to where the parser
// refuses more.
TEST(JournalTest, AJournalFedInPiecesReadsAsFedWhole) {
  const std::string header =
      "talquil journal 1\nuser file /b/user.lst\nflag Z\npoints 500\nstarted "
      "2026-12-25T17:40:00Z\n";
  std::string many = header + "process 4242 node1\n";
  for (int n = 0; n < 60; ++n)
    many += JournalEntryLine({n, -5, 500, "user \x01" + std::to_string(n)});
  const std::string journals[] = {
      many + "ended 0\n",
      many,
      many + "record 60 7 5",
      many + "record 60 7\nended 101\n",
      many + "record 60 7 500 Gw\nended 101\n",
      many + std::string(17, '\0'),
      many + "record 60 7\n" + std::string(9, '\0') + "\n",
      many + "record 60 7\nended 0\n",
      many + "record 3 7 500 again\n",
      many + "ended 0\nrecord 70 1 2 late\n",
      many + "record 61 5 500 " + std::string(70000, 'a') + "\nended 0\n",
      header.substr(0, 40),
      "talquil journal 1\r\n" + header,
  };
  // Bounds that the long journal meets on the way: a line, then the entries held.
  JournalBounds short_lines;
  short_lines.longest_line = 100;
  JournalBounds few_entries;
  few_entries.most_held = 30 * JournalBounds::kEntryCost;
  std::mt19937 random(52);
  for (const JournalBounds& bounds : {JournalBounds{}, short_lines, few_entries}) {
    for (const std::string& text : journals) {
      JournalParser whole(bounds);
      (void)whole.Feed(text);
      const ReadJournal want = whole.Finish();
      for (int round = 0; round < 50; ++round) {
        JournalParser parser(bounds);
        std::size_t at = 0;
        while (at < text.size()) {
          const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 40)(random);
          const std::string_view piece = std::string_view(text).substr(at, size);
          at += piece.size();
          if (!parser.Feed(piece)) break;
        }
        const ReadJournal got = parser.Finish();
        const std::string what = text.substr(0, 30) + "... in round " + std::to_string(round);
        EXPECT_EQ(got.damaged_line, want.damaged_line) << what;
        EXPECT_EQ(got.far_too_long, want.far_too_long) << what;
        EXPECT_EQ(got.ended, want.ended) << what;
        EXPECT_EQ(got.maybe_cut, want.maybe_cut) << what;
        EXPECT_EQ(got.header, want.header) << what;
        EXPECT_EQ(got.entries, want.entries) << what;
      }
    }
  }
}

}  // namespace
}  // namespace userfile
