/*
 * Bytes from a program go into a libvterm terminal, and its state is read back as a viewer would
 * see it. Feeding changes the one terminal that all queries read, so an answer reflects only what
 * was fed before it. Row and screen text are built up from single cells; the pen and cursor come
 * from libvterm's state layer instead. Callers count columns and rows from 1, libvterm from 0.
 */
#include "support/emulator.h"

#include <vterm.h>

namespace testing_support {

Emulator::Emulator(int columns, int rows, bool utf8)
    : columns_(columns), rows_(rows), vt_(vterm_new(rows, columns)) {
  // Set before the hard reset below, which picks the initial character sets by this mode.
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() {
  // Frees the screen and state layers too, as both belong to the terminal.
  vterm_free(vt_);
}

void Emulator::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void Emulator::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(vt_, rows, columns);
}

ShownCell Emulator::Cell(int column, int row) const {
  VTermScreenCell cell{};
  // libvterm takes the row first: column 10, row 11 becomes {10, 9}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ShownCell shown;
  std::string text;
  // One cell can hold a base character and its combining marks, so its text may be several code
  // points.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    text += Utf8(cell.chars[i]);
  }
  shown.text = text.empty() ? std::string(1, ' ') : std::move(text);
  // ANSI counts red as hue 1 and the PC blue; the swap is its own inverse.
  static constexpr int kHue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Default colours, RGB colours and palette entries from 16 up leave the field at -1.
  if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) &&
      cell.fg.indexed.idx < 16) {
    // Bit 8, the bright half, is kept and only the hue is swapped: 12 gives 8 | kHue[4] = 9.
    const int ansi = cell.fg.indexed.idx;
    shown.foreground = (ansi & 8) | kHue[ansi & 7];
  }
  if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
      cell.bg.indexed.idx < 16) {
    const int ansi = cell.bg.indexed.idx;
    shown.background = (ansi & 8) | kHue[ansi & 7];
  }
  shown.blink = cell.attrs.blink != 0;
  return shown;
}

std::string Emulator::Text(int column, int row, int length) const {
  std::string text;
  // Stops at the right edge: on 80 columns, 10 cells from column 75 give six.
  for (int c = column; c < column + length && c <= columns_; ++c) text += Cell(c, row).text;
  return text;
}

std::string Emulator::Row(int row) const {
  // Trimming goes by glyph alone, so blanks with a coloured background are dropped too.
  std::string text = Text(1, row, columns_);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Emulator::Dump() const {
  std::string all;
  for (int r = 1; r <= rows_; ++r) all += Row(r) + "\n";
  return all;
}

bool Emulator::PenIsDefault() const {
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue foreground{};
  VTermValue background{};
  VTermValue blink{};
  VTermValue bold{};
  VTermValue reverse{};
  // The pen applies to text not yet written, so no cell on the screen can show it.
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
  return VTERM_COLOR_IS_DEFAULT_FG(&foreground.color) &&
         VTERM_COLOR_IS_DEFAULT_BG(&background.color) && !blink.boolean && !bold.boolean &&
         !reverse.boolean;
}

int Emulator::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int Emulator::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

}  // namespace testing_support
