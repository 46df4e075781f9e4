#include "console/renderer.h"

#include <algorithm>
#include <array>

namespace console {
namespace {

// The ANSI color index of each PC hue: the PC counts blue as 1, ANSI counts red as 1.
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

std::string SgrOf(Attr attr, std::optional<Attr> was) {
  const int k = attr.foreground & 0x0F;
  std::string s = "\x1b[";
  if (!was) s += "0;";
  if (!was || was->foreground != attr.foreground) {
    s += std::to_string((k < 8 ? 30 : 90) + kAnsiHue[k % 8]) + ";";
  }
  if (attr.blink && (!was || !was->blink)) s += "5;";
  if (!attr.blink && was && was->blink) s += "25;";
  s.back() = 'm';
  return s;
}

std::string Renderer::Update(Screen& screen) {
  std::string out;
  bool everything = false;
  if (!known_ || screen.columns() != columns_ || screen.rows() != rows_) {
    StartOver(screen, out);
    everything = true;
  } else if (screen.scroll_count() != scrolls_seen_) {
    FollowScroll(screen, out);
  }
  for (int y = 0; y < rows_; ++y) {
    const RowChange change = everything ? RowChange{0, columns_} : screen.ChangeOf(y);
    for (int x = change.first; x < change.end; ++x) {
      const Cell& want = screen.At(x, y);
      if (LooksSame(Shown(x, y), want)) continue;
      MoveTo(x, y, out);
      Put(want, out);
    }
  }
  screen.TakeChanges();
  MoveTo(screen.cursor_x(), screen.cursor_y(), out);
  if (screen.bell_count() != bells_seen_) {
    bells_seen_ = screen.bell_count();
    out += '\a';
  }
  return out;
}

void Renderer::StartOver(const Screen& screen, std::string& out) {
  columns_ = screen.columns();
  rows_ = screen.rows();
  shown_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
  out += "\x1b[0m\x1b[H\x1b[2J";
  sgr_.reset();
  x_ = 0;
  y_ = 0;
  cursor_known_ = true;
  known_ = true;
  scrolls_seen_ = screen.scroll_count();
  bells_seen_ = screen.bell_count();
}

void Renderer::FollowScroll(const Screen& screen, std::string& out) {
  const std::uint64_t n = screen.scroll_count() - scrolls_seen_;
  scrolls_seen_ = screen.scroll_count();
  // Without line feeds that scroll the terminal, the rows that moved are simply sent again.
  if (!scrolls_with_terminal_) return;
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

void Renderer::MoveTo(int x, int y, std::string& out) {
  if (cursor_known_ && x == x_ && y == y_) return;
  std::string best = "\x1b[";
  best += std::to_string(y + 1);
  if (x != 0) {
    best += ';';
    best += std::to_string(x + 1);
  }
  best += 'H';
  auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (cursor_known_ && y == y_) {
    if (x == 0) consider("\r");
    if (x > x_) {
      consider(Csi(x - x_, 'C'));
      // Reprinting a few cells that already look right can be shorter than a move.
      std::string same;
      bool can = x - x_ <= 3;
      for (int c = x_; can && c < x; ++c) {
        const Cell& cell = Shown(c, y);
        if (LooksBlank(cell)) {
          same += ' ';
        } else if (sgr_ && *sgr_ == cell.attr) {
          AppendGlyph(cell.ch, charset_, same);
        } else {
          can = false;
        }
      }
      if (can) consider(same);
    }
    if (x < x_) {
      consider(x_ - x <= 3 ? std::string(static_cast<std::size_t>(x_ - x), '\b')
                           : Csi(x_ - x, 'D'));
    }
    consider(Csi(x + 1, 'G'));
  } else if (cursor_known_ && y > y_) {
    // Line feeds here never reach the bottom row's edge, so they do not scroll.
    if (x == 0 && y == y_ + 1) consider("\r\n");
    if (x == x_) consider(y == y_ + 1 ? std::string("\n") : Csi(y - y_, 'B'));
  } else if (cursor_known_ && y < y_ && x == x_) {
    consider(Csi(y_ - y, 'A'));
  }
  out += best;
  x_ = x;
  y_ = y;
  cursor_known_ = true;
}

void Renderer::Put(const Cell& cell, std::string& out) {
  if (!LooksBlank(cell) && sgr_ != cell.attr) {
    out += SgrOf(cell.attr, sgr_);
    sgr_ = cell.attr;
  }
  if (LooksBlank(cell)) {
    out += ' ';
  } else {
    AppendGlyph(cell.ch, charset_, out);
  }
  Shown(x_, y_) = cell;
  if (++x_ == columns_) {
    // After the last column a terminal holds the cursor in a pending wrap; place it afresh.
    cursor_known_ = false;
  }
}

}  // namespace console
