#include "console/screen.h"

#include <algorithm>

namespace console {

Attr AttrOfColour(std::uint8_t colour) {
  return Attr{static_cast<std::uint8_t>(colour & 0x0F), (colour & 0xF0) != 0};
}

Screen::Screen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

void Screen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr_});
  cursor_column_ = 0;
  cursor_row_ = 0;
}

void Screen::MoveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > columns_ || row > rows_) return;
  cursor_column_ = column - 1;
  cursor_row_ = row - 1;
}

void Screen::Write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (b) {
      case 7:
        ++bell_count_;
        break;
      case 8:
        if (cursor_column_ > 0) --cursor_column_;
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        cursor_column_ = 0;
        break;
      default:
        cells_[Index(cursor_column_, cursor_row_)] = Cell{b, attr_};
        if (++cursor_column_ == columns_) {
          cursor_column_ = 0;
          LineFeed();
        }
    }
  }
}

void Screen::EraseBack() {
  if (cursor_column_ > 0) {
    --cursor_column_;
  } else if (cursor_row_ > 0) {
    --cursor_row_;
    cursor_column_ = columns_ - 1;
  } else {
    return;
  }
  cells_[Index(cursor_column_, cursor_row_)] = Cell{' ', attr_};
}

void Screen::LineFeed() {
  if (cursor_row_ + 1 < rows_) {
    ++cursor_row_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), Cell{' ', attr_});
  ++scroll_count_;
}

}  // namespace console
