#pragma once
// Brings a terminal from what it last showed to what the screen model holds. Pure: it returns
// the bytes to send and keeps its own copy of what the terminal shows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"

namespace console {

/// The SGR sequence that selects `attr` on a terminal showing `was`: PC color k as foreground
/// (k < 8 ? 30 : 90) + the ANSI index of its hue, and blink on (5) or off (25) where it
/// changes. With `was` unknown, everything is set afresh (0), and the background with it: the
/// PC's black (40) where `on_black`, else left as the terminal has it.
std::string SgrOf(Attr attr, std::optional<Attr> was = std::nullopt, bool on_black = false);

class Renderer {
 public:
  /// Glyphs go out in `charset`.
  explicit Renderer(Charset charset = Charset::kUtf8) : charset_(charset) {}

  /// The bytes that make the terminal show `screen`, cursor included. The first update clears
  /// the terminal; later ones send only the cells that changed since the screen's changes
  /// were last taken, which the caller does once the bytes are on their way.
  std::string Update(const Screen& screen);
  /// The terminal's contents are unknown (it was resized, or others wrote on it): the next
  /// update clears it and sends the whole screen.
  void Invalidate() { known_ = false; }
  /// Makes room for what a terminal of `columns` by `rows` shows, so that no update for a screen
  /// of that size needs more memory for it; throws std::bad_alloc when there is none.
  void Reserve(int columns, int rows) {
    shown_.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  }
  /// Whether the screen fills the terminal to its bottom row, so that line feeds on the
  /// screen's last row scroll the terminal as the screen scrolls. When it does not (a screen
  /// clipped to fewer rows than the terminal has), scrolled rows are sent again instead.
  void set_scrolls_with_terminal(bool scrolls) { scrolls_with_terminal_ = scrolls; }
  /// Draws the screen on the PC's black, as the board's own screen shows it, rather than on
  /// the terminal's own background: for a light terminal, where the PC's bright colours would
  /// hardly show. Cleared and erased cells take the black too. Takes effect from the next
  /// update, which paints all.
  void set_on_black(bool on_black) {
    on_black_ = on_black;
    known_ = false;
  }

 private:
  void StartOver(const Screen& screen, std::string& out);
  void FollowScroll(const Screen& screen, std::string& out);
  void MoveTo(int x, int y, std::string& out);
  // The ways a cursor moves along a row, from the cursor's column to another.
  enum class Along { kStay, kReturn, kAbsolute, kForward, kReprint, kBackspaces, kBack };
  struct Step {
    Along way;
    int bytes;
  };
  // A move of the cursor from where it stands: up or down by `dy` rows, then `along` the row;
  // or, when `absolute`, straight to the cell.
  struct Move {
    bool absolute = true;
    int dy = 0;
    Step along{Along::kStay, 0};
  };
  // The move to column `x` of row `y` that costs the fewest bytes.
  Move CheapestMove(int x, int y) const;
  // Writes `move`'s bytes, to column `x` of row `y`.
  void WriteMove(const Move& move, int x, int y, std::string& out);
  // The way along row `y` from column `from` to column `x` that costs the fewest bytes.
  Step AlongRow(int from, int x, int y) const;
  // Erases row `y` from column `x` to its end where the screen is blank from `blank_from` on
  // and that is shorter than blanks up to `last_shown`; true when it did.
  bool EraseRestOfRow(int x, int y, int blank_from, int last_shown, std::string& out);
  void Put(const Cell& cell, std::string& out);
  Cell& Shown(int x, int y) {
    return shown_[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(x)];
  }
  const Cell& Shown(int x, int y) const {
    return shown_[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(x)];
  }

  Charset charset_;
  bool scrolls_with_terminal_ = true;
  bool on_black_ = false;
  bool known_ = false;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> shown_;
  int x_ = 0;
  int y_ = 0;
  bool cursor_known_ = false;
  std::optional<Attr> sgr_;  // nothing: the terminal's own default colors
  std::uint64_t scrolls_seen_ = 0;
  std::uint64_t bells_seen_ = 0;
};

}  // namespace console
