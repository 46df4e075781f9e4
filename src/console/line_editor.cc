// The prompt's line editor: what each key does to the line, and the echo it makes.

#include "console/line_editor.h"

#include <cstdint>
#include <vector>

#include "console/keys.h"

namespace console {
namespace {

// Feed changes line_ and returns the matching edits; entered_ keeps each position's last character
// through erasing and Begin, which is what lets Ctrl-D and Ctrl-F append it again.
constexpr Key kCtrlA = 1;
constexpr Key kCtrlD = 4;
constexpr Key kCtrlF = 6;
constexpr Key kCtrlS = 19;

}  // namespace

std::vector<Edit> LineEditor::Feed(Key key) {
  std::vector<Edit> edits;
  switch (key) {
    case kKeyBackspace:
    case kCtrlS:
      if (!line_.empty()) {
        line_.pop_back();
        edits.push_back({Edit::Kind::kErase});
      }
      break;
    case kKeyEscape:
    case kCtrlA:
      for (; !line_.empty(); line_.pop_back()) edits.push_back({Edit::Kind::kErase});
      break;
    case kCtrlD:
      // After "AB" is erased, line_.size() is 0 while entered_count_ stays 2, so one Ctrl-D
      // appends A and a second B.
      if (CanReenter()) Append(entered_[line_.size()], edits);
      break;
    case kCtrlF:
      while (CanReenter()) Append(entered_[line_.size()], edits);
      break;
    case kKeyEnter:
      edits.push_back({Edit::Kind::kFinish});
      break;
    default:
      if (key < 32 || key > 255) break;
      // This bound keeps Append's write inside entered_, which has kMaxLength slots: with 126
      // characters held, another only sets cut_.
      if (line_.size() < kMaxLength) {
        Append(static_cast<std::uint8_t>(key), edits);
      } else {
        cut_ = true;
      }
  }
  return edits;
}

void LineEditor::Append(std::uint8_t ch, std::vector<Edit>& edits) {
  entered_[line_.size()] = ch;
  line_ += static_cast<char>(ch);
  if (line_.size() > entered_count_) entered_count_ = line_.size();
  edits.push_back({Edit::Kind::kAppend, ch});
}

}  // namespace console
