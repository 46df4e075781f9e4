// The renderer: what an ANSI (ECMA-48) terminal must be sent to show the screen model, as few
// bytes as will do. The sequences it sends, and nothing else:
//   ESC [ 0 m, ESC [ n ; ... m   SGR: reset; foreground 30-37 and 90-97; blink 5 on, 25 off
//   ESC [ H, ESC [ 2 J           home, then clear the whole screen (a fresh start)
//   ESC [ row ; col H            CUP: the cursor to a cell (the column left out for column 1)
//   ESC [ n A / B / C / D        CUU, CUD, CUF, CUB: the cursor up, down, forward, back n
//   ESC [ n G                    CHA: the cursor to column n of its row
//   ESC [ K                      EL: erase from the cursor to the row's end
//   CR, LF, BS                   column 1; a row down (scrolling on the bottom row); back one
//   BEL                          the bell
// Glyphs go out as UTF-8, or as printable ASCII for a terminal of another character set.

#include "console/renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/cp437.h"
#include "console/screen.h"

namespace console {
namespace {

// The ANSI color index of each PC hue: the PC counts blue as 1, ANSI counts red as 1.
constexpr std::array<int, 8> kAnsiHue = {0, 4, 2, 6, 1, 5, 3, 7};

bool LooksSame(const Cell& a, const Cell& b) {
  return (LooksBlank(a) && LooksBlank(b)) || a == b;
}

int Digits(int n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

void AppendNumber(int n, std::string& out) {
  char digits[12];
  char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// A control sequence with one number, left out where it is the default 1.
int CsiBytes(int n) {
  return n == 1 ? 3 : 3 + Digits(n);
}
void AppendCsi(int n, char final, std::string& out) {
  out += "\x1b[";
  if (n != 1) AppendNumber(n, out);
  out += final;
}

}  // namespace

std::string SgrOf(Attr attr, std::optional<Attr> was, bool on_black) {
  const int k = attr.foreground & 0x0F;
  std::string s = "\x1b[";
  if (!was) s += on_black ? "0;40;" : "0;";
  if (!was || was->foreground != attr.foreground) {
    s += std::to_string((k < 8 ? 30 : 90) + kAnsiHue[k % 8]) + ";";
  }
  if (attr.blink && (!was || !was->blink)) s += "5;";
  if (!attr.blink && was && was->blink) s += "25;";
  s.back() = 'm';
  return s;
}

std::string Renderer::Update(const Screen& screen) {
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
    if (change.empty()) continue;
    // Where the screen's row is blank to its end, and the last cell the terminal shows that
    // is not blank: what an erase to the row's end would have to wipe. Looked for only once a
    // cell is to be blanked.
    int blank_from = -1;
    int last_shown = -1;
    for (int x = change.first; x < change.end; ++x) {
      const Cell& want = screen.At(x, y);
      if (LooksSame(Shown(x, y), want)) continue;
      if (blank_from < 0 && LooksBlank(want)) {
        blank_from = columns_;
        while (blank_from > x && LooksBlank(screen.At(blank_from - 1, y))) --blank_from;
        last_shown = columns_ - 1;
        while (last_shown >= x && LooksBlank(Shown(last_shown, y))) --last_shown;
      }
      if (blank_from >= 0 && EraseRestOfRow(x, y, blank_from, last_shown, out)) break;
      MoveTo(x, y, out);
      Put(want, out);
    }
  }
  MoveTo(screen.cursor_x(), screen.cursor_y(), out);
  if (screen.bell_count() != bells_seen_) {
    bells_seen_ = screen.bell_count();
    out += '\a';
  }
  return out;
}

bool Renderer::EraseRestOfRow(int x, int y, int blank_from, int last_shown, std::string& out) {
  // Only where the screen is blank from here to the row's end, and the blanks to send would
  // be more than the erase's three bytes.
  if (x < blank_from || last_shown - x + 1 <= 3) return false;
  MoveTo(x, y, out);
  // The erased cells take the background in use: the terminal's own, or the black of every
  // SGR sent.
  out += "\x1b[K";
  for (int c = x; c < columns_; ++c) Shown(c, y) = Cell{};
  return true;
}

void Renderer::StartOver(const Screen& screen, std::string& out) {
  columns_ = screen.columns();
  rows_ = screen.rows();
  shown_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
  // On black, the clear takes the black it selects first, as every erase after it does.
  out += on_black_ ? "\x1b[0;40m\x1b[H\x1b[2J" : "\x1b[0m\x1b[H\x1b[2J";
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

Renderer::Step Renderer::AlongRow(int from, int x, int y) const {
  if (x == from) return {Along::kStay, 0};
  Step best = {Along::kAbsolute, CsiBytes(x + 1)};
  auto consider = [&best](Along way, int bytes) {
    if (bytes < best.bytes) best = {way, bytes};
  };
  if (x == 0) consider(Along::kReturn, 1);
  if (x > from) {
    consider(Along::kForward, CsiBytes(x - from));
    // Reprinting a few cells that already look right can be shorter than a move; only plain
    // ASCII glyphs are counted, at a byte each.
    bool can = x - from <= 3;
    for (int c = from; can && c < x; ++c) {
      const Cell& cell = Shown(c, y);
      can = LooksBlank(cell) || (sgr_ && *sgr_ == cell.attr && cell.ch >= 0x20 && cell.ch < 0x7F);
    }
    if (can) consider(Along::kReprint, x - from);
  } else if (from - x <= 3) {
    consider(Along::kBackspaces, from - x);
  } else {
    consider(Along::kBack, CsiBytes(from - x));
  }
  return best;
}

void Renderer::MoveTo(int x, int y, std::string& out) {
  if (cursor_known_ && x == x_ && y == y_) return;
  WriteMove(CheapestMove(x, y), x, y, out);
  x_ = x;
  y_ = y;
  cursor_known_ = true;
}

Renderer::Move Renderer::CheapestMove(int x, int y) const {
  if (!cursor_known_) return {};
  const int absolute = 3 + Digits(y + 1) + (x != 0 ? 1 + Digits(x + 1) : 0);
  // Up or down first, then along the row; line feeds here never reach the bottom row's edge,
  // so they do not scroll.
  const int dy = y - y_;
  const int vertical = dy == 0 ? 0 : dy > 0 && dy <= 3 ? dy : CsiBytes(dy > 0 ? dy : -dy);
  const Step along = AlongRow(x_, x, y);
  if (vertical + along.bytes >= absolute) return {};
  return {false, dy, along};
}

void Renderer::WriteMove(const Move& move, int x, int y, std::string& out) {
  if (move.absolute) {
    out += "\x1b[";
    AppendNumber(y + 1, out);
    if (x != 0) {
      out += ';';
      AppendNumber(x + 1, out);
    }
    out += 'H';
    return;
  }
  const int dy = move.dy;
  // To column 1 first, so that a move to the next row's start is CR LF, as a line end.
  if (move.along.way == Along::kReturn) out += '\r';
  if (dy > 0 && dy <= 3) {
    out.append(static_cast<std::size_t>(dy), '\n');
  } else if (dy != 0) {
    AppendCsi(dy > 0 ? dy : -dy, dy > 0 ? 'B' : 'A', out);
  }
  switch (move.along.way) {
    case Along::kStay:
    case Along::kReturn:
      break;
    case Along::kAbsolute:
      AppendCsi(x + 1, 'G', out);
      break;
    case Along::kForward:
      AppendCsi(x - x_, 'C', out);
      break;
    case Along::kReprint:
      for (int c = x_; c < x; ++c) {
        const Cell& cell = Shown(c, y);
        out += LooksBlank(cell) ? ' ' : static_cast<char>(cell.ch);
      }
      break;
    case Along::kBackspaces:
      out.append(static_cast<std::size_t>(x_ - x), '\b');
      break;
    case Along::kBack:
      AppendCsi(x_ - x, 'D', out);
      break;
  }
}

void Renderer::Put(const Cell& cell, std::string& out) {
  if (!LooksBlank(cell) && sgr_ != cell.attr) {
    out += SgrOf(cell.attr, sgr_, on_black_);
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
