/*
 * Checks the in-memory character screen by writing bytes to small grids and reading back cells,
 * cursor, scroll count and change notes. MoveCursor takes column and row counted from 1, while At,
 * cursor_x, cursor_y and ChangeOf count from 0, so the expected numbers are one less than those
 * moved to. Each test builds its own screen, and within a test the steps build on the cursor and
 * cells left by the ones before.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// The text is as long as the screen is wide, trailing blanks included, so tests either compare
// full rows or cut out the part they need.
std::string RowText(const Screen& s, int row) {
  std::string text;
  for (int c = 0; c < s.columns(); ++c) text += static_cast<char>(s.At(c, row).ch);
  return text;
}

// 140 is 0x8C: the low nibble gives foreground 12 and the nonzero high nibble gives blink. 16
// shows that bit 4 alone is enough.
TEST(AttrOfColorTest, LowNibbleIsForegroundHighBitsBlink) {
  struct Case {
    int color;
    int foreground;
    bool blink;
  } cases[] = {{0, 0, false},   {5, 5, false},   {15, 15, false}, {16, 0, true},
               {140, 12, true}, {0x94, 4, true}, {255, 15, true}};
  for (const Case& c : cases) {
    const Attr a = AttrOfColor(static_cast<std::uint8_t>(c.color));
    EXPECT_EQ(a.foreground, c.foreground) << c.color;
    EXPECT_EQ(a.blink, c.blink) << c.color;
  }
}

TEST(ScreenTest, WritingPastTheLastColumnWrapsToTheNextRow) {
  Screen s(10, 3);
  s.Write("0123456789AB");
  EXPECT_EQ(RowText(s, 0), "0123456789");
  EXPECT_EQ(RowText(s, 1).substr(0, 2), "AB");
  EXPECT_EQ(s.cursor_x(), 2);
  EXPECT_EQ(s.cursor_y(), 1);
  EXPECT_EQ(s.scroll_count(), 0u);
}

TEST(ScreenTest, WritingTheBottomRightCellScrollsAtOnce) {
  Screen s(4, 2);
  s.Write("top!");
  s.MoveCursor(1, 2);
  // The d fills the last cell and the scroll follows without waiting for a fifth character, so
  // "top!" is already gone.
  s.Write("abcd");
  EXPECT_EQ(s.scroll_count(), 1u);
  EXPECT_EQ(RowText(s, 0), "abcd");
  EXPECT_EQ(RowText(s, 1), "    ");
  EXPECT_EQ(s.cursor_x(), 0);
  EXPECT_EQ(s.cursor_y(), 1);
}

TEST(ScreenTest, LineEndOnTheLastRowScrollsKeepingEachRowsColor) {
  Screen s(5, 2);
  s.SetColor(14);
  s.Write("a\r\n");
  s.SetColor(9);
  s.Write("b\r\n");
  EXPECT_EQ(s.At(0, 0).ch, 'b');
  EXPECT_EQ(s.At(0, 0).attr.foreground, 9);
  EXPECT_EQ(s.scroll_count(), 1u);
}

TEST(ScreenTest, ControlBytes) {
  Screen s(10, 3);
  s.Write("\b");  // at column 1 a backspace stays
  EXPECT_EQ(s.cursor_x(), 0);
  // Backspace moves without erasing: from column 3 back to 1, where X replaces the b and the c
  // stays.
  s.Write("abc\b\bX");
  EXPECT_EQ(RowText(s, 0).substr(0, 3), "aXc");
  s.Write("\rZ");
  EXPECT_EQ(s.At(0, 0).ch, 'Z');
  s.Write("\n");  // a line feed keeps the column
  EXPECT_EQ(s.cursor_x(), 1);
  EXPECT_EQ(s.cursor_y(), 1);
  s.Write("\a");
  EXPECT_EQ(s.bell_count(), 1u);
  EXPECT_EQ(s.cursor_x(), 1);
  // Every other control byte is a glyph like any character.
  s.Write("\x1b\x01\x7f");
  // The bell left the cursor at column 1, so the three glyphs land in columns 1 to 3.
  EXPECT_EQ(s.At(1, 1).ch, 0x1B);
  EXPECT_EQ(s.At(2, 1).ch, 0x01);
  EXPECT_EQ(s.At(3, 1).ch, 0x7F);
}

TEST(ScreenTest, ClearedCellsTakeTheCurrentColor) {
  Screen s(6, 2);
  s.Write("abc");
  s.SetColor(140);
  s.Clear();
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(s.At(c, r), (Cell{' ', Attr{12, true}})) << c << "," << r;
    }
  }
  EXPECT_EQ(s.cursor_x(), 0);
  EXPECT_EQ(s.cursor_y(), 0);
}

TEST(ScreenTest, MoveCursorIgnoresZeroAndOffScreenPositions) {
  Screen s(80, 25);
  s.MoveCursor(10, 5);
  // One bad coordinate drops the whole move; nothing is clamped, so the cursor stays at 9, 4.
  for (auto [c, r] : {std::pair{0, 3}, {3, 0}, {81, 3}, {3, 26}, {-1, 2}}) {
    s.MoveCursor(c, r);
    EXPECT_EQ(s.cursor_x(), 9);
    EXPECT_EQ(s.cursor_y(), 4);
  }
  s.MoveCursor(80, 25);
  EXPECT_EQ(s.cursor_x(), 79);
  EXPECT_EQ(s.cursor_y(), 24);
}

TEST(ScreenTest, EraseBackGoesToTheEndOfTheRowAboveAtARowStart) {
  Screen s(4, 3);
  // The e wraps to row 1. The first erase blanks it; the second starts at column 0, so it steps up
  // and blanks the d.
  s.Write("abcde");
  s.EraseBack();
  s.EraseBack();
  EXPECT_EQ(RowText(s, 0), "abc ");
  EXPECT_EQ(RowText(s, 1), "    ");
  EXPECT_EQ(s.cursor_x(), 3);
  EXPECT_EQ(s.cursor_y(), 0);
}

TEST(ScreenTest, ResizeKeepsTheSharedCellsBlanksNewOnesAndKeepsTheCursorOnTheScreen) {
  Screen s(6, 4);
  s.Write("abcdef012345ghijkl");
  s.MoveCursor(6, 4);
  s.Resize(3, 2);
  EXPECT_EQ(RowText(s, 0), "abc");
  EXPECT_EQ(RowText(s, 1), "012");
  EXPECT_EQ(s.cursor_x(), 2);
  EXPECT_EQ(s.cursor_y(), 1);
  // Growing again brings back blanks, not the cut "def".
  s.Resize(5, 3);
  EXPECT_EQ(RowText(s, 0), "abc  ");
  EXPECT_EQ(RowText(s, 1), "012  ");
  EXPECT_EQ(RowText(s, 2), "     ");
  // Later writes wrap and scroll at the new size.
  s.MoveCursor(4, 3);
  // X and Y fill columns 3 and 4 of the last row, the wrap scrolls them up to row 1, and Z starts
  // the new row.
  s.Write("XYZ");
  EXPECT_EQ(s.scroll_count(), 1u);
  EXPECT_EQ(RowText(s, 1), "   XY");
  EXPECT_EQ(RowText(s, 2).substr(0, 1), "Z");
}

TEST(ScreenTest, NotesWhichCellsOfEachRowChanged) {
  Screen s(10, 4);
  // Drops whatever a new screen has noted, so that only the writes below count.
  s.TakeChanges();
  s.MoveCursor(3, 2);
  s.Write("abc");
  s.MoveCursor(8, 2);
  s.Write("d");
  s.MoveCursor(1, 4);
  s.Write("e");
  EXPECT_EQ(s.ChangeOf(0).empty(), true);
  // A row keeps one span with its end exclusive: columns 2 to 4 and 7 merge into 2 up to 8, taking
  // in the untouched 5 and 6.
  EXPECT_EQ(s.ChangeOf(1).first, 2);
  EXPECT_EQ(s.ChangeOf(1).end, 8);
  EXPECT_EQ(s.ChangeOf(2).empty(), true);
  EXPECT_EQ(s.ChangeOf(3).first, 0);
  EXPECT_EQ(s.ChangeOf(3).end, 1);
  s.TakeChanges();
  EXPECT_TRUE(s.ChangeOf(1).empty());
  s.MoveCursor(5, 1);
  s.Write("\r\n\b");  // moves only
  for (int y = 0; y < 4; ++y) EXPECT_TRUE(s.ChangeOf(y).empty()) << y;
  s.MoveCursor(1, 4);
  s.Write("\r\n");  // scrolls: every row moved
  for (int y = 0; y < 4; ++y) EXPECT_EQ(s.ChangeOf(y).end, 10) << y;
  s.TakeChanges();
  s.Clear();
  for (int y = 0; y < 4; ++y) EXPECT_EQ(s.ChangeOf(y).end, 10) << y;
}

}  // namespace
}  // namespace console
