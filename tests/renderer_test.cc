#include "console/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/emulator.h"
#include "support/pc_glyphs.h"

namespace console {
namespace {

using testing_support::Emulator;
using testing_support::Utf8;

// An update as the console makes it: the renderer's bytes, then the screen's changes taken.
std::string Sent(Renderer& renderer, Screen& model) {
  std::string bytes = renderer.Update(model);
  model.TakeChanges();
  return bytes;
}

// Every cell the emulator shows must be the model's: its glyph, and for a visible glyph its
// color and blink; and the cursor must stand where the model has it.
void ExpectShows(const Emulator& emu, const Screen& model) {
  for (int r = 0; r < model.rows(); ++r) {
    for (int c = 0; c < model.columns(); ++c) {
      const Cell& want = model.At(c, r);
      const auto got = emu.Cell(c + 1, r + 1);
      ASSERT_EQ(got.text, Utf8(testing_support::kPcGlyphs[want.ch]))
          << "column " << c + 1 << " row " << r + 1 << "\n"
          << emu.Dump();
      if (!LooksBlank(want)) {
        ASSERT_EQ(got.foreground, want.attr.foreground) << "column " << c + 1 << " row " << r + 1;
        ASSERT_EQ(got.blink, want.attr.blink) << "column " << c + 1 << " row " << r + 1;
      }
    }
  }
  EXPECT_EQ(emu.cursor_column(), model.cursor_x() + 1);
  EXPECT_EQ(emu.cursor_row(), model.cursor_y() + 1);
}

TEST(SgrOfTest, PcColorsMapToAnsiForegrounds) {
  struct Case {
    int color;
    std::string sgr;
  } cases[] = {{0, "\x1b[0;30m"},  {1, "\x1b[0;34m"},    {4, "\x1b[0;31m"},  {5, "\x1b[0;35m"},
               {7, "\x1b[0;37m"},  {9, "\x1b[0;94m"},    {10, "\x1b[0;92m"}, {14, "\x1b[0;93m"},
               {15, "\x1b[0;97m"}, {140, "\x1b[0;91;5m"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SgrOf(AttrOfColor(static_cast<std::uint8_t>(c.color))), c.sgr) << c.color;
  }
}

// With the terminal's attribute known, only what differs is sent.
TEST(SgrOfTest, OnlyTheChangeAfterAKnownAttribute) {
  struct Case {
    int was;
    int color;
    std::string sgr;
  } cases[] = {{9, 14, "\x1b[93m"},   {14, 140, "\x1b[91;5m"}, {140, 14, "\x1b[93;25m"},
               {140, 12, "\x1b[25m"}, {12, 140, "\x1b[5m"},    {0, 8, "\x1b[90m"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SgrOf(AttrOfColor(static_cast<std::uint8_t>(c.color)),
                    AttrOfColor(static_cast<std::uint8_t>(c.was))),
              c.sgr)
        << c.was << " to " << c.color;
  }
}

TEST(RendererTest, ShowsTextColorsBlinkAndCursor) {
  Screen model(80, 25);
  Emulator emu(80, 25);
  Renderer renderer;
  model.SetColor(14);
  model.Write("Banner\r\n");
  model.SetColor(140);
  model.MoveCursor(11, 10);
  model.Write("Blinking light red");
  model.SetColor(9);
  model.MoveCursor(70, 20);
  model.Write("wraps past the edge");
  emu.Feed(Sent(renderer, model));
  ExpectShows(emu, model);
}

TEST(RendererTest, EveryByteShowsAsItsGlyph) {
  Screen model(32, 9);
  Emulator emu(32, 9);
  Renderer renderer;
  for (int b = 0; b < 256; ++b) {
    if (b == 7 || b == 8 || b == 10 || b == 13) continue;
    const char c = static_cast<char>(b);
    model.Write(std::string_view(&c, 1));
  }
  emu.Feed(Sent(renderer, model));
  ExpectShows(emu, model);
  EXPECT_EQ(emu.Text(1, 1, 3), " ☺☻");
  EXPECT_EQ(emu.Cell(24, 1).text, "←");  // the Escape byte, as a glyph
}

// A value shortened on the status panel: the old value's tail is wiped, by an erase to the end
// of the row only where nothing further right must stay, and the moves between the rows'
// values take the cursor where it must be, from wherever the last write left it.
TEST(RendererTest, ShortenedValuesAreWipedAndNothingBesideThem) {
  struct Case {
    const char* what;
    int column;         // where the values start
    const char* right;  // text further right on the value's row, which must stay
    const char* shortened;
  } cases[] = {
      {"the row's rest is blank", 28, "", "Ada"},
      {"text to the right stays", 28, "  flagged", "Ada"},
      {"to the last column", 60, "", "X"},
      {"the whole row", 1, "", ""},
  };
  for (const Case& c : cases) {
    Screen model(80, 25);
    Emulator emu(80, 25);
    Renderer renderer;
    const std::string longest(80 - c.column + 1 - std::string(c.right).size(), 'w');
    for (int row = 10; row <= 13; ++row) {
      model.MoveCursor(c.column, row);
      model.Write(longest + c.right);
    }
    model.MoveCursor(1, 14);
    emu.Feed(Sent(renderer, model));
    for (int row = 10; row <= 13; ++row) {
      model.MoveCursor(c.column, row);
      const std::string value = std::string(c.shortened) + std::to_string(row);
      model.Write(value + std::string(longest.size() - value.size(), ' ') + c.right);
    }
    model.MoveCursor(1, 14);
    emu.Feed(Sent(renderer, model));
    ExpectShows(emu, model);
    EXPECT_EQ(emu.cursor_row(), 14) << c.what;
    EXPECT_EQ(emu.cursor_column(), 1) << c.what;
  }
}

TEST(RendererTest, LaterUpdatesSendOnlyWhatChanged) {
  Screen model(80, 25);
  Emulator emu(80, 25);
  Renderer renderer;
  model.Write("User Name      : someone");
  emu.Feed(Sent(renderer, model));
  EXPECT_EQ(Sent(renderer, model), "") << "nothing changed, nothing to send";

  model.MoveCursor(18, 1);
  model.Write("s");  // same text, same color, cursor back where it was
  model.MoveCursor(25, 1);
  EXPECT_EQ(Sent(renderer, model), "");

  model.MoveCursor(18, 1);
  model.Write("X");
  const std::string update = Sent(renderer, model);
  EXPECT_LT(update.size(), 30u) << "one changed cell";
  EXPECT_EQ(update.find("someone"), std::string::npos);
  emu.Feed(update);
  ExpectShows(emu, model);
}

TEST(RendererTest, FollowsScrollingWithLineFeeds) {
  Screen model(40, 6);
  Emulator emu(40, 6);
  Renderer renderer;
  for (int i = 0; i < 5; ++i) model.Write("line " + std::to_string(i) + "\r\n");
  emu.Feed(Sent(renderer, model));
  model.Write("line 5\r\nline 6\r\n");
  const std::string update = Sent(renderer, model);
  EXPECT_LT(update.size(), 60u) << "two rows scrolled, not the whole screen redrawn";
  emu.Feed(update);
  ExpectShows(emu, model);
  for (int i = 0; i < 30; ++i) model.Write("many " + std::to_string(i) + "\r\n");
  emu.Feed(Sent(renderer, model));
  ExpectShows(emu, model);
}

TEST(RendererTest, BottomRightCellAndFullRows) {
  Screen model(10, 3);
  Emulator emu(10, 3);
  Renderer renderer;
  model.MoveCursor(1, 2);
  model.Write("0123456789");  // a full row: the cursor wraps to the row below
  model.MoveCursor(10, 3);
  model.Write("Z");  // scrolls
  emu.Feed(Sent(renderer, model));
  ExpectShows(emu, model);
}

TEST(RendererTest, AfterInvalidateTheWholeScreenIsSentAgain) {
  Screen model(30, 6);
  Renderer renderer;
  model.SetColor(14);
  model.Write("kept on the screen");
  Sent(renderer, model);
  Emulator emu(30, 6);
  emu.Feed("garbage another program wrote\r\nmore of it");
  renderer.Invalidate();
  emu.Feed(Sent(renderer, model));
  ExpectShows(emu, model);
}

TEST(RendererTest, AResizedScreenIsSentWhole) {
  Screen model(40, 10);
  Renderer renderer;
  model.Write("a row that is cut by the resize, and more");
  Sent(renderer, model);
  model.Resize(20, 5);
  Emulator emu(20, 5);
  emu.Feed(Sent(renderer, model));
  ExpectShows(emu, model);
}

TEST(RendererTest, AnAsciiTerminalGetsOnlyPrintableAscii) {
  Screen model(32, 9);
  Renderer renderer(Charset::kAscii);
  for (int b = 0; b < 256; ++b) {
    if (b == 7 || b == 8 || b == 10 || b == 13) continue;
    const char c = static_cast<char>(b);
    model.Write(std::string_view(&c, 1));
  }
  const std::string sent = Sent(renderer, model);
  for (const char c : sent) {
    ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    if (c != '\x1b' && c != '\r' && c != '\n' && c != '\b') {
      ASSERT_GE(c, ' ');
    }
  }
  Screen box(10, 2);
  Renderer box_renderer(Charset::kAscii);
  box.Write("\xC9\xCD\xBB\xBA\x82\x9A\xB1\x01");
  Emulator emu(10, 2, false);
  emu.Feed(Sent(box_renderer, box));
  EXPECT_EQ(emu.Row(1), "+-+|eU??");
}

// A screen kept smaller than its terminal (past the largest size the console keeps) must not
// scroll by line feeds, which would scroll the taller terminal at another row.
TEST(RendererTest, AScreenShorterThanItsTerminalScrollsByRedrawing) {
  Screen model(20, 4);
  Emulator emu(20, 8);
  Renderer renderer;
  renderer.set_scrolls_with_terminal(false);
  for (int i = 0; i < 9; ++i) {
    model.Write("line " + std::to_string(i) + "\r\n");
    emu.Feed(Sent(renderer, model));
  }
  ExpectShows(emu, model);
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(emu.Row(row), "") << row;
}

// The exact bytes of small updates, the shortest a terminal can be sent: a move to column 1 of
// the next row is CR LF; a wipe of 1 to 3 cells sends blanks, one of 4 or more the erase to
// the row's end, unless text further right must stay.
TEST(RendererTest, SmallUpdatesSendTheFewestBytes) {
  struct Case {
    const char* what;
    std::string before;  // row 5 at first, the cursor then at column 3 of row 5
    void (*change)(Screen&);
    std::string bytes;
  } cases[] = {
      {"column 1 of the next row", "hello",
       [](Screen& m) {
         m.MoveCursor(1, 6);
         m.Write("X");
       },
       "\r\nX"},
      {"a wipe of 3 cells", "hello",
       [](Screen& m) {
         m.Write("   ");
         m.MoveCursor(3, 5);
       },
       "   \b\b\b"},
      {"a wipe of 1 cell", "hel",
       [](Screen& m) {
         m.Write(" ");
         m.MoveCursor(3, 5);
       },
       " \b"},
      {"a wipe of 4 cells", "hello!",
       [](Screen& m) {
         m.Write("    ");
         m.MoveCursor(3, 5);
       },
       "\x1b[K"},
      {"a wipe of 40 cells", "he" + std::string(40, 'x'),
       [](Screen& m) {
         m.Write(std::string(40, ' '));
         m.MoveCursor(3, 5);
       },
       "\x1b[K"},
      {"a wipe of 4 cells with text further right", "hello! x",
       [](Screen& m) {
         m.Write("    ");
         m.MoveCursor(3, 5);
       },
       "    \x1b[3G"},
  };
  for (const Case& c : cases) {
    Screen model(80, 25);
    Emulator emu(80, 25);
    Renderer renderer;
    model.MoveCursor(1, 5);
    model.Write(c.before);
    model.MoveCursor(3, 5);
    emu.Feed(Sent(renderer, model));
    c.change(model);
    const std::string update = Sent(renderer, model);
    EXPECT_EQ(update, c.bytes) << c.what;
    emu.Feed(update);
    ExpectShows(emu, model);
  }
}

// Random writes, moves, colors, clears and scrolls with updates in between: whatever the
// sequence, the terminal ends up showing exactly the model.
TEST(RendererTest, RandomSequencesAlwaysShowTheModel) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 40; ++round) {
    const int columns = 20 + static_cast<int>(rng() % 61);
    const int rows = 5 + static_cast<int>(rng() % 21);
    Screen model(columns, rows);
    Emulator emu(columns, rows);
    Renderer renderer;
    for (int step = 0; step < 60; ++step) {
      switch (rng() % 7) {
        case 0:
          model.SetColor(static_cast<std::uint8_t>(rng() % 256));
          break;
        case 1:
          model.MoveCursor(static_cast<int>(rng() % (columns + 2)),
                           static_cast<int>(rng() % (rows + 2)));
          break;
        case 2:
          if (rng() % 8 == 0) model.Clear();
          if (rng() % 16 == 0) {
            // The terminal is resized, and the screen with it.
            const int c = 10 + static_cast<int>(rng() % 71);
            const int r = 3 + static_cast<int>(rng() % 23);
            model.Resize(c, r);
            emu.Resize(c, r);
            renderer.Invalidate();
          }
          break;
        case 3:
          model.Write("\r\n");
          break;
        default: {
          std::string text;
          const int n = static_cast<int>(rng() % 30);
          for (int i = 0; i < n; ++i) {
            const auto b = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : ' ' + rng() % 95);
            if (b != 7) text += b;
          }
          model.Write(text);
        }
      }
      if (rng() % 3 == 0) emu.Feed(Sent(renderer, model));
    }
    emu.Feed(Sent(renderer, model));
    ExpectShows(emu, model);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace console
