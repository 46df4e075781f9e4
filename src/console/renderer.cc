#include "console/renderer.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"

namespace console {
namespace {

// The ANSI colour index of each PC hue: the PC counts blue as 1, ANSI counts red as 1.
constexpr std::array<int, 8> kAnsiHue = {0, 4, 2, 6, 1, 5, 3, 7};

bool LooksSame(const Cell& a, const Cell& b) {
  return (LooksBlank(a) && LooksBlank(b)) || a == b;
}

std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

}  // namespace

std::string SgrOf(Attr attr) {
  const int k = attr.foreground & 0x0F;
  std::string s = "\x1b[0;" + std::to_string((k < 8 ? 30 : 90) + kAnsiHue[k % 8]);
  if (attr.blink) s += ";5";
  s += 'm';
  return s;
}

std::string Renderer::Update(const Screen& screen) {
  std::string out;
  if (!known_ || screen.columns() != columns_ || screen.rows() != rows_) {
    StartOver(screen, out);
  } else if (screen.scroll_count() != scrolls_seen_) {
    FollowScroll(screen, out);
  }
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const Cell& want = screen.At(column, row);
      if (LooksSame(shown_[static_cast<std::size_t>(row * columns_ + column)], want)) continue;
      MoveTo(column, row, out);
      Put(want, out);
    }
  }
  MoveTo(screen.cursor_column(), screen.cursor_row(), out);
  if (screen.bell_count() != bells_seen_) {
    bells_seen_ = screen.bell_count();
    out += '\a';
  }
  if (!out.empty()) out = "\x1b[?25l" + out + "\x1b[?25h";
  return out;
}

void Renderer::StartOver(const Screen& screen, std::string& out) {
  columns_ = screen.columns();
  rows_ = screen.rows();
  shown_.assign(static_cast<std::size_t>(columns_ * rows_), Cell{});
  out += "\x1b[0m\x1b[H\x1b[2J";
  sgr_.reset();
  column_ = 0;
  row_ = 0;
  cursor_known_ = true;
  known_ = true;
  scrolls_seen_ = screen.scroll_count();
  bells_seen_ = screen.bell_count();
}

void Renderer::FollowScroll(const Screen& screen, std::string& out) {
  const std::uint64_t n = screen.scroll_count() - scrolls_seen_;
  scrolls_seen_ = screen.scroll_count();
  if (n >= static_cast<std::uint64_t>(rows_)) {
    // Every row scrolled away: clearing is shorter than scrolling.
    out += "\x1b[2J";
    std::fill(shown_.begin(), shown_.end(), Cell{});
    return;
  }
  // Line feeds on the bottom row scroll the terminal as the model scrolled.
  const int k = static_cast<int>(n);
  MoveTo(0, rows_ - 1, out);
  out.append(static_cast<std::size_t>(k), '\n');
  const auto shift = static_cast<std::ptrdiff_t>(k) * columns_;
  std::move(shown_.begin() + shift, shown_.end(), shown_.begin());
  std::fill(shown_.end() - shift, shown_.end(), Cell{});
}

void Renderer::MoveTo(int column, int row, std::string& out) {
  if (cursor_known_ && column == column_ && row == row_) return;
  std::string best = "\x1b[" + std::to_string(row + 1);
  if (column != 0) best += ";" + std::to_string(column + 1);
  best += 'H';
  auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (cursor_known_ && row == row_) {
    if (column == 0) consider("\r");
    if (column > column_) {
      consider(Csi(column - column_, 'C'));
      // Reprinting a few cells that already look right can be shorter than a move.
      std::string same;
      bool can = column - column_ <= 3;
      for (int c = column_; can && c < column; ++c) {
        const Cell& cell = shown_[static_cast<std::size_t>(row * columns_ + c)];
        if (LooksBlank(cell)) {
          same += ' ';
        } else if (sgr_ && *sgr_ == cell.attr) {
          AppendGlyphUtf8(cell.ch, same);
        } else {
          can = false;
        }
      }
      if (can) consider(same);
    }
    if (column < column_) {
      consider(column_ - column <= 3 ? std::string(static_cast<std::size_t>(column_ - column), '\b')
                                     : Csi(column_ - column, 'D'));
    }
    consider(Csi(column + 1, 'G'));
  } else if (cursor_known_ && row > row_) {
    // Line feeds here never reach the bottom row's edge, so they do not scroll.
    if (column == 0 && row == row_ + 1) consider("\r\n");
    if (column == column_) consider(row == row_ + 1 ? std::string("\n") : Csi(row - row_, 'B'));
  }
  out += best;
  column_ = column;
  row_ = row;
  cursor_known_ = true;
}

void Renderer::Put(const Cell& cell, std::string& out) {
  if (!LooksBlank(cell) && sgr_ != cell.attr) {
    out += SgrOf(cell.attr);
    sgr_ = cell.attr;
  }
  if (LooksBlank(cell)) {
    out += ' ';
  } else {
    AppendGlyphUtf8(cell.ch, out);
  }
  shown_[static_cast<std::size_t>(row_ * columns_ + column_)] = cell;
  if (++column_ == columns_) {
    // After the last column a terminal holds the cursor in a pending wrap; place it afresh.
    cursor_known_ = false;
  }
}

}  // namespace console
