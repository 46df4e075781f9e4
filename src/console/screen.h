#pragma once
// The text screen as the program sees it: cells of a byte and an attribute, a cursor and the
// current attribute. Pure: nothing here touches a terminal.

#include <cstdint>
#include <string_view>
#include <vector>

namespace console {

/// A cell's look: foreground colour 0-15 and blink. The background is never changed.
struct Attr {
  std::uint8_t foreground = 7;
  bool blink = false;
  friend bool operator==(const Attr&, const Attr&) = default;
};

/// The attribute that colour number `colour` selects: 0-15 plain, any of bits 4-7 set blinking.
Attr AttrOfColour(std::uint8_t colour);

struct Cell {
  std::uint8_t ch = ' ';
  Attr attr;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// True for cells that look empty whatever their foreground, since the background never changes.
inline bool LooksBlank(const Cell& c) {
  return c.ch == ' ' || c.ch == 0;
}

class Screen {
 public:
  /// A screen of `columns` by `rows` cells, all blank, cursor at the top left.
  Screen(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  /// Cursor position, counted from 0.
  int cursor_column() const { return cursor_column_; }
  int cursor_row() const { return cursor_row_; }
  Attr attr() const { return attr_; }
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  /// How often the screen has scrolled up a row since it was made.
  std::uint64_t scroll_count() const { return scroll_count_; }
  /// How often a bell has been written since the screen was made.
  std::uint64_t bell_count() const { return bell_count_; }

  /// Every cell blank in the current attribute; cursor to the top left.
  void Clear();
  void SetColour(std::uint8_t colour) { attr_ = AttrOfColour(colour); }
  /// Moves to `column`, `row` counted from 1; no move if either is 0 or off the screen.
  void MoveCursor(int column, int row);
  /// Writes bytes at the cursor: 7 rings, 8 steps back within the row, 10 goes down a row,
  /// 13 goes to the row's start; every other byte is a glyph. Past the last column the
  /// cursor wraps to the next row; below the last row the screen scrolls up.
  void Write(std::string_view bytes);
  /// Erases the character before the cursor, going back to the end of the row above when the
  /// cursor stands at the start of a row (a typed line that wrapped).
  void EraseBack();

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  void LineFeed();
  void ScrollUp();

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  Attr attr_;
  std::uint64_t scroll_count_ = 0;
  std::uint64_t bell_count_ = 0;
};

}  // namespace console
