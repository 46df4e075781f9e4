// Arbitrary writes, moves, colours, clears, resizes and updates on the screen model: after
// every update a real terminal emulator fed the renderer's bytes shows exactly the model.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/cp437.h"
#include "console/renderer.h"
#include "console/screen.h"
#include "support/emulator.h"

namespace {

// Turns fuzz input into a short screen session: three bytes choose the character set and size, the
// rest are operations on the model. An update feeds the renderer's bytes to the emulator, then
// compares the two cell by cell, cursor included; a mismatch aborts, which the fuzzer reports as a
// crash. Model and emulator are resized together, so that the comparison covers the same cells in
// both.
void ExpectShows(const testing_support::Emulator& emu, const console::Screen& model,
                 console::Charset charset) {
  for (int y = 0; y < model.rows(); ++y) {
    for (int x = 0; x < model.columns(); ++x) {
      const console::Cell& want = model.At(x, y);
      const testing_support::ShownCell got = emu.Cell(x + 1, y + 1);
      std::string glyph;
      console::AppendGlyph(want.ch, charset, glyph);
      // A blank may arrive as a plain space or as its own glyph; its colours and blink go
      // unchecked.
      if (console::LooksBlank(want) || glyph == " " || glyph == "\xc2\xa0") {
        if (got.text != " " && got.text != glyph) std::abort();
        continue;
      }
      if (got.text != glyph) std::abort();
      if (got.foreground != want.attr.foreground || got.blink != want.attr.blink) std::abort();
    }
  }
  if (emu.cursor_column() != model.cursor_x() + 1 || emu.cursor_row() != model.cursor_y() + 1) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto charset = data[0] % 2 ? console::Charset::kUtf8 : console::Charset::kAscii;
  int columns = 2 + data[1] % 40;
  int rows = 1 + data[2] % 12;
  console::Screen model(columns, rows);
  testing_support::Emulator emu(columns, rows, charset == console::Charset::kUtf8);
  console::Renderer renderer(charset);
  for (std::size_t i = 3; i < size; ++i) {
    const std::uint8_t op = data[i];
    // Only peeked at: the cases that use it step over it themselves. Past the end it is 0.
    const std::uint8_t arg = i + 1 < size ? data[i + 1] : 0;
    switch (op % 8) {
      case 0:
        model.SetColor(arg);
        ++i;
        break;
      case 1:
        // Columns run from 0 to columns + 1, so targets just off either edge are tried too.
        model.MoveCursor(arg % (columns + 2), (arg / 16) % (rows + 2));
        ++i;
        break;
      case 2:
        model.Clear();
        break;
      case 3:
        emu.Feed(renderer.Update(model));
        model.TakeChanges();
        ExpectShows(emu, model, charset);
        break;
      case 4:
        model.EraseBack();
        break;
      case 5:
        columns = 2 + arg % 40;
        // At most 7 rows here: arg 255 gives 17 columns by 7 rows.
        rows = 1 + (arg / 40) % 12;
        model.Resize(columns, rows);
        emu.Resize(columns, rows);
        renderer.Invalidate();
        ++i;
        break;
      default: {
        // A run of bytes written as the program writes them; the bell is left out, since an
        // emulator keeps no trace of it.
        std::string text;
        // Only remainders 6 and 7 get here, so n is 6, 7, 14 or 15.
        const std::size_t n = op % 16;
        for (std::size_t k = 0; k < n && i + 1 < size; ++k) {
          const char c = static_cast<char>(data[++i]);
          if (c != 7) text += c;
        }
        model.Write(text);
      }
    }
  }
  // Checks whatever the operations after the last update changed.
  emu.Feed(renderer.Update(model));
  model.TakeChanges();
  ExpectShows(emu, model, charset);
  return 0;
}
