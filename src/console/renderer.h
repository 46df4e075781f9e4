#pragma once
// Brings a terminal from what it last showed to what the screen model holds. Pure: it returns
// the bytes to send and keeps its own copy of what the terminal shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"

namespace console {

/// The SGR sequence that selects `attr`: PC colour k as foreground (k < 8 ? 30 : 90) + the
/// ANSI index of its hue, and 5 for blink. The background is left as the terminal has it.
std::string SgrOf(Attr attr);

class Renderer {
 public:
  /// The bytes that make the terminal show `screen`, cursor included. The first update clears
  /// the terminal; later ones send only the cells that changed since the update before.
  std::string Update(const Screen& screen);

 private:
  void StartOver(const Screen& screen, std::string& out);
  void FollowScroll(const Screen& screen, std::string& out);
  void MoveTo(int column, int row, std::string& out);
  void Put(const Cell& cell, std::string& out);

  bool known_ = false;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> shown_;
  int column_ = 0;
  int row_ = 0;
  bool cursor_known_ = false;
  std::optional<Attr> sgr_;  // nothing: the terminal's own default colours
  std::uint64_t scrolls_seen_ = 0;
  std::uint64_t bells_seen_ = 0;
};

}  // namespace console
