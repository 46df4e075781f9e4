#pragma once
// A terminal emulator (libvterm) that is fed what a program sends and tells what a person
// would see: each cell's glyph, color and blink, and the cursor.

#include <string>
#include <string_view>

#include "support/utf8.h"

struct VTerm;
struct VTermScreen;

namespace testing_support {

/// What the emulator shows in one cell.
struct ShownCell {
  std::string text;     // the glyph as UTF-8, " " for an empty cell
  int foreground = -1;  // as a PC color number 0-15, or -1 for the terminal's default
  int background = -1;  // likewise
  bool blink = false;
};

class Emulator {
 public:
  /// A terminal of `columns` by `rows` that reads UTF-8, or 8-bit bytes.
  explicit Emulator(int columns, int rows, bool utf8 = true);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(std::string_view bytes);
  /// Takes a new size, as a resized terminal window does.
  void Resize(int columns, int rows);
  /// The cell at column, row (from 1).
  ShownCell Cell(int column, int row) const;
  /// `length` cells of a row from `column`, as UTF-8.
  std::string Text(int column, int row, int length) const;
  /// The whole row, as UTF-8, without trailing blanks.
  std::string Row(int row) const;
  /// The whole screen, one row a line.
  std::string Dump() const;
  /// True when what is written next takes the terminal's own colours and no blink, bold or
  /// reverse: the pen a shell's prompt expects.
  bool PenIsDefault() const;
  int cursor_column() const;
  int cursor_row() const;
  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  int columns_;
  int rows_;
  VTerm* vt_;
  VTermScreen* screen_;
};

}  // namespace testing_support
