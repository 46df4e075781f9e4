// The status panel's layout: where its heading, labels and values stand, and the blanks that
// wipe a longer value of the record before.

#include "userfile/status_panel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/terminal.h"
#include "ending/ending.h"

namespace userfile {
namespace {

using console::EndLine;
using console::MoveCursor;
using console::WriteText;

constexpr ending::Unit kUnit = ending::Unit::kStatusPanel;

constexpr int kLabelColumn = 10;
constexpr int kValueColumn = 28;

// A board's names hold up to 35 characters, so a name is followed by enough blanks to cover
// the longest, and by at least the 19 blanks operators know.
constexpr std::size_t kLeastBlanksAfterName = 19;
constexpr std::size_t kLongestName = 35;
constexpr std::string_view kBlanks = "                                   ";  // kLongestName
static_assert(kBlanks.size() == kLongestName);

// The progress row: only on a screen that holds it, and for a pass long enough to want it.
constexpr int kProgressRow = 16;
constexpr int kProgressLeastColumns = 60;
constexpr std::int64_t kProgressLeastRecords = 1000;
constexpr std::string_view kProgressLabel = "Progress       : ";  // 17 characters, as the others

// The progress row's value and the blanks after it; the cursor then goes back below the
// panel.
void WriteProgress(std::string_view text, std::string_view blanks) {
  // No line end on row 16, which may be the screen's last: it would scroll the panel away.
  MoveCursor(kValueColumn, kProgressRow);
  WriteText(text);
  WriteText(blanks);
  MoveCursor(1, static_cast<int>(PanelRow::kFourth) + 1);
  ending::CheckIo(kUnit);
}

// Whether the screen holds the progress row now: a terminal resized smaller during the pass
// has no row 16, and a write there would land below the panel.
bool ScreenHoldsProgress() {
  const console::TerminalSize size = console::ScreenSize();
  return size.rows >= kProgressRow && size.columns >= kProgressLeastColumns;
}

}  // namespace

// The row is made whole first, and only then shows its label: an ending while it is written
// finds a row made, whose destructor blanks it as the ending passes.
ProgressRow::ProgressRow(std::int64_t records, std::function<std::int64_t()> recount)
    : ProgressRow(Made{}, records, std::move(recount)) {
  if (!shown_) return;
  console::SetTextColor(console::kLightBlue);
  MoveCursor(kLabelColumn, kProgressRow);
  WriteText(kProgressLabel);
  ending::CheckIo(kUnit);
}

ProgressRow::ProgressRow(Made, std::int64_t records, std::function<std::int64_t()> recount)
    : shown_(console::ScreenShown() && ScreenHoldsProgress() && records >= kProgressLeastRecords),
      recount_(std::move(recount)),
      records_(records),
      start_(std::chrono::steady_clock::now()) {}

ProgressRow::~ProgressRow() {
  // Only the screen changes: nothing here can end the program.
  if (shown_) console::BlankToRowEnd(kLabelColumn, kProgressRow);
}

void ProgressRow::Step() {
  if (!shown_) return;
  ++done_;
  // The count taken at the start is asked again once the pass has got there, so that users
  // added meanwhile never leave the row at 100 % while records remain: one size query each
  // time the pass catches up, never one a record.
  if (done_ >= records_ && recount_) records_ = std::max(records_, recount_());
  // Only numbers are worked out for each record; the text only when they change.
  const ProgressFigures figures =
      ProgressFiguresOf(done_, records_, std::chrono::steady_clock::now() - start_);
  if (figures == figures_ || !ScreenHoldsProgress()) return;
  figures_ = figures;
  const std::string text = ProgressText(figures);
  // Blanks wipe what a longer text before left.
  const std::size_t longer = shown_length_ > text.size() ? shown_length_ - text.size() : 0;
  shown_length_ = text.size();
  console::SetTextColor(console::kYellow);
  WriteProgress(text, kBlanks.substr(0, std::min(longer, kBlanks.size())));
}

void ProgressRow::Erase() {
  if (!shown_) return;
  // Also on a screen narrowed or shortened meanwhile: whatever of the row it still has goes.
  console::BlankToRowEnd(kLabelColumn, kProgressRow);
  ending::CheckIo(kUnit);
  shown_ = false;
}

ProgressFigures ProgressFiguresOf(std::int64_t done, std::int64_t records,
                                  std::chrono::steady_clock::duration elapsed) {
  if (records <= 0) return {};
  // Records appended meanwhile: the share never passes 100.
  const std::int64_t share = std::min<std::int64_t>(done * 100 / records, 100);
  const std::int64_t left_records = done < records ? records - done : 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      done > 0 ? elapsed * left_records / done : std::chrono::steady_clock::duration{});
  if (left >= std::chrono::seconds(90)) return {share, (left.count() + 30000) / 60000, true};
  // In steps of 5 s, rounded up, so that the row changes only every few seconds.
  return {share, (left.count() + 4999) / 5000 * 5, false};
}

std::string ProgressText(const ProgressFigures& figures) {
  return std::to_string(figures.share) + " %, about " + std::to_string(figures.left) +
         (figures.in_minutes ? " min left" : " s left");
}

std::string_view BlanksAfterName(std::size_t name_length) {
  const std::size_t cover = name_length < kLongestName ? kLongestName - name_length : 0;
  return kBlanks.substr(0, std::max(kLeastBlanksAfterName, cover));
}

void ShowPanel(std::string_view heading, const std::array<std::string, 4>& labels) {
  console::SetTextColor(console::kMagenta);
  EndLine();
  EndLine();
  WriteText(heading);
  EndLine();
  ending::CheckIo(kUnit);

  console::SetTextColor(console::kLightBlue);
  int row = static_cast<int>(PanelRow::kFirst);
  for (const std::string& label : labels) {
    MoveCursor(kLabelColumn, row++);
    WriteText(label);
    EndLine();
    ending::CheckIo(kUnit);
  }
}

void ShowValue(PanelRow row, std::string_view text, std::string_view blanks) {
  MoveCursor(kValueColumn, static_cast<int>(row));
  WriteText(text);
  WriteText(blanks);
  EndLine();
  ending::CheckIo(kUnit);
}

void ShowValue(PanelRow row, long long value, std::string_view blanks) {
  MoveCursor(kValueColumn, static_cast<int>(row));
  console::WriteNumber(value);
  WriteText(blanks);
  EndLine();
  ending::CheckIo(kUnit);
}

}  // namespace userfile
