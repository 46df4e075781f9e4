#pragma once
// The editor of a typed line: characters, erasing, and re-entering the characters last entered
// at the following positions (from this line or the one before). Pure: it says what to echo.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/keys.h"

namespace console {

/// One change that the echo of a key makes on the screen.
struct Edit {
  enum class Kind { kAppend, kErase, kFinish };
  Kind kind;
  std::uint8_t ch = 0;  // for kAppend
  friend bool operator==(const Edit&, const Edit&) = default;
};

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 126;

  /// Starts a new, empty line. What was entered before stays available to Ctrl-D and Ctrl-F.
  void Begin() {
    line_.clear();
    cut_ = false;
  }
  /// Takes one key and gives the edits to echo; a kFinish edit ends the line.
  std::vector<Edit> Feed(Key key);
  const std::string& line() const { return line_; }
  /// True when a typed character was ignored since Begin because the line was full: the line
  /// holds less than was typed.
  bool cut() const { return cut_; }

 private:
  void Append(std::uint8_t ch, std::vector<Edit>& edits);
  bool CanReenter() const { return line_.size() < entered_count_; }

  std::string line_;
  bool cut_ = false;
  // The character last entered at each position, and how many positions have ever held one.
  std::array<std::uint8_t, kMaxLength> entered_{};
  std::size_t entered_count_ = 0;
};

}  // namespace console
