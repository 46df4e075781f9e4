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
      if (EraseRestOfRow(screen, x, y, out)) break;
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

bool Renderer::EraseRestOfRow(const Screen& screen, int x, int y, std::string& out) {
  if (!LooksBlank(screen.At(x, y))) return false;
  // Only where the screen is blank from here to the row's end, and the blanks to send would
  // be more than the erase's three bytes.
  int last_shown = -1;
  for (int c = x; c < columns_; ++c) {
    if (!LooksBlank(screen.At(c, y))) return false;
    if (!LooksBlank(Shown(c, y))) last_shown = c;
  }
  if (last_shown - x + 1 <= 3) return false;
  MoveTo(x, y, out);
  // The erased cells take the terminal's own background, which is the only one used.
  out += "\x1b[K";
  for (int c = x; c < columns_; ++c) Shown(c, y) = Cell{};
  return true;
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

// The shortest way along row `y` from column `from` to column `x`, the cursor standing at
// `from`: "" when it is there already.
std::string Renderer::AlongRow(int from, int x, int y) const {
  if (x == from) return {};
  std::string best = Csi(x + 1, 'G');
  auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (x == 0) consider("\r");
  if (x > from) {
    consider(Csi(x - from, 'C'));
    // Reprinting a few cells that already look right can be shorter than a move.
    std::string same;
    bool can = x - from <= 3;
    for (int c = from; can && c < x; ++c) {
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
  } else {
    consider(from - x <= 3 ? std::string(static_cast<std::size_t>(from - x), '\b')
                           : Csi(from - x, 'D'));
  }
  return best;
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
  if (cursor_known_) {
    // Up or down first, then along the row; line feeds here never reach the bottom row's
    // edge, so they do not scroll.
    std::string relative;
    if (y > y_) {
      relative =
          y - y_ <= 3 ? std::string(static_cast<std::size_t>(y - y_), '\n') : Csi(y - y_, 'B');
    } else if (y < y_) {
      relative = Csi(y_ - y, 'A');
    }
    relative += AlongRow(x_, x, y);
    if (relative.size() < best.size()) best = std::move(relative);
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
