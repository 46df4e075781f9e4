#pragma once
// The text screen as the program sees it: cells of a byte and an attribute, a cursor and the
// current attribute, and which cells changed since the renderer last looked. Pure: nothing
// here touches a terminal.
//
// Two ways of counting places: `column` and `row` count from 1, as the console's operations
// do; `x` and `y` count from 0, as the cell store does.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace console {

/// A cell's look: foreground color 0-15 and blink. The background is never changed.
struct Attr {
  std::uint8_t foreground = 7;
  bool blink = false;
  friend bool operator==(const Attr&, const Attr&) = default;
};

/// The attribute that color number `color` selects: 0-15 plain, any of bits 4-7 set blinking.
Attr AttrOfColor(std::uint8_t color);

struct Cell {
  std::uint8_t ch = ' ';
  Attr attr;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// True for cells that look empty whatever their foreground, since the background never changes.
inline bool LooksBlank(const Cell& c) {
  return c.ch == ' ' || c.ch == 0;
}

/// The cells of one row that changed: x from `first` up to, not including, `end`.
struct RowChange {
  int first = 0;
  int end = 0;
  bool empty() const { return first >= end; }
};

class Screen {
 public:
  /// A screen of `columns` by `rows` cells, all blank, cursor at the top left.
  Screen(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursor_x() const { return cursor_x_; }
  int cursor_y() const { return cursor_y_; }
  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }
  /// How often the screen has scrolled up a row since it was made.
  std::uint64_t scroll_count() const { return scroll_count_; }
  /// How often a bell has been written since the screen was made.
  std::uint64_t bell_count() const { return bell_count_; }

  /// Every cell blank in the current attribute; cursor to the top left.
  void Clear();
  void SetColor(std::uint8_t color) { attr_ = AttrOfColor(color); }
  /// Moves to `column`, `row` counted from 1; no move if either is 0 or off the screen.
  void MoveCursor(int column, int row);
  /// Writes bytes at the cursor: 7 rings, 8 steps back within the row, 10 goes down a row,
  /// 13 goes to the row's start; every other byte is a glyph. Past the last column the
  /// cursor wraps to the next row; below the last row the screen scrolls up.
  void Write(std::string_view bytes);
  /// Erases the character before the cursor, going back to the end of the row above when the
  /// cursor stands at the start of a row (a typed line that wrapped).
  void EraseBack();
  /// Blanks the cells of row `row` from `column` (both counted from 1) to the row's end, in
  /// the current attribute, without moving the cursor or scrolling; nothing when the screen
  /// has no such row.
  void BlankToRowEnd(int column, int row);
  /// Takes a new size as a resized terminal does: the cells both sizes share are kept, new
  /// ones are blank, and the cursor stays within the screen.
  void Resize(int columns, int rows);

  /// The cells of row `y` changed since the last TakeChanges.
  RowChange ChangeOf(int y) const { return changes_[static_cast<std::size_t>(y)]; }
  /// Forgets the changes noted so far: the renderer has seen them.
  void TakeChanges();

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(x);
  }
  void Note(int x, int y);
  void NoteAll();
  void LineFeed();
  void ScrollUp();

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  std::vector<RowChange> changes_;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  Attr attr_;
  std::uint64_t scroll_count_ = 0;
  std::uint64_t bell_count_ = 0;
};

}  // namespace console
