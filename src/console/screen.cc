// The screen model: cells, colours, the cursor, wrapping and scrolling, and what changed.

#include "console/screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace console {

// Keeps a grid of cells in one row-by-row vector and records, for each row, the span that may have
// changed. Write turns bytes into cells and cursor steps, with LineFeed and ScrollUp handling the
// bottom edge. Cell changes are recorded through Note or NoteAll; Renderer::Update reads the spans
// by ChangeOf, and TakeChanges empties them.
Attr AttrOfColor(std::uint8_t color) {
  return Attr{static_cast<std::uint8_t>(color & 0x0F), (color & 0xF0) != 0};
}

Screen::Screen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)),
      changes_(static_cast<std::size_t>(rows)) {}

void Screen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr_});
  cursor_x_ = 0;
  cursor_y_ = 0;
  NoteAll();
}

void Screen::MoveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > columns_ || row > rows_) return;
  cursor_x_ = column - 1;
  cursor_y_ = row - 1;
}

void Screen::Write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (b) {
      case 7:
        ++bell_count_;
        break;
      case 8:
        if (cursor_x_ > 0) --cursor_x_;
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        cursor_x_ = 0;
        break;
      default: {
        // A cell written as it already was is no change: the terminal need not hear of it.
        Cell& cell = cells_[Index(cursor_x_, cursor_y_)];
        const Cell written{b, attr_};
        if (!(cell == written)) {
          cell = written;
          Note(cursor_x_, cursor_y_);
        }
        // Wrapping happens at once, so cursor_x_ stays a valid index for the next glyph. On 80
        // columns a glyph at x 79 moves the cursor to x 0 of the next row; in the bottom row it
        // scrolls the screen.
        if (++cursor_x_ == columns_) {
          cursor_x_ = 0;
          LineFeed();
        }
      }
    }
  }
}

void Screen::EraseBack() {
  if (cursor_x_ > 0) {
    --cursor_x_;
  } else if (cursor_y_ > 0) {
    --cursor_y_;
    cursor_x_ = columns_ - 1;
  } else {
    return;
  }
  cells_[Index(cursor_x_, cursor_y_)] = Cell{' ', attr_};
  Note(cursor_x_, cursor_y_);
}

void Screen::BlankToRowEnd(int column, int row) {
  const int y = row - 1;
  if (y < 0 || y >= rows_) return;
  for (int x = std::max(column - 1, 0); x < columns_; ++x) {
    Cell& cell = cells_[Index(x, y)];
    // A cell that already looks blank keeps its old attribute, which spares the renderer a change
    // that would not show.
    if (LooksBlank(cell)) continue;
    cell = Cell{' ', attr_};
    Note(x, y);
  }
}

void Screen::Resize(int columns, int rows) {
  if (columns == columns_ && rows == rows_) return;
  // Everything new is had before anything changes, so a failed allocation leaves the screen
  // as it was.
  std::vector<Cell> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  std::vector<RowChange> changes(static_cast<std::size_t>(rows), RowChange{});
  for (int y = 0; y < std::min(rows, rows_); ++y) {
    // Index still multiplies by the old columns_, so the copy must come before the new width is
    // stored: going from 80 to 40 columns, row 1 is read from 80 and written at 40.
    const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(Index(0, y));
    std::copy_n(from, std::min(columns, columns_),
                cells.begin() + static_cast<std::ptrdiff_t>(y) * columns);
  }
  cells_ = std::move(cells);
  columns_ = columns;
  rows_ = rows;
  changes_ = std::move(changes);
  cursor_x_ = std::min(cursor_x_, columns_ - 1);
  cursor_y_ = std::min(cursor_y_, rows_ - 1);
  NoteAll();
}

void Screen::TakeChanges() {
  std::fill(changes_.begin(), changes_.end(), RowChange{});
}

void Screen::Note(int x, int y) {
  RowChange& change = changes_[static_cast<std::size_t>(y)];
  if (change.empty()) {
    change = {x, x + 1};
  } else {
    // One span has to cover both places: after x 3 and x 7 it is {3, 8}, the cells between
    // included even if unchanged.
    change.first = std::min(change.first, x);
    change.end = std::max(change.end, x + 1);
  }
}

void Screen::NoteAll() {
  std::fill(changes_.begin(), changes_.end(), RowChange{0, columns_});
}

void Screen::LineFeed() {
  if (cursor_y_ + 1 < rows_) {
    ++cursor_y_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  // With a single row nothing is moved, and the fill below blanks it.
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), Cell{' ', attr_});
  ++scroll_count_;
  NoteAll();
}

}  // namespace console
