#pragma once
// The status panel of the pass: a heading, then four labelled rows that show the record in
// hand. Labels stand at column 10 and values at column 28 of rows 10 to 13; what they say is
// the pass's. Each value is followed by blanks that wipe a longer one of the record before.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace userfile {

/// The panel's rows, from the top.
enum class PanelRow { kFirst = 10, kSecond = 11, kThird = 12, kFourth = 13 };

/// The heading, in magenta, two rows below where the cursor stands, then the four labels in
/// light blue.
void ShowPanel(std::string_view heading, const std::array<std::string, 4>& labels);

/// Shows `text` as the value of `row`, in the colour set last, followed by `blanks`.
void ShowValue(PanelRow row, std::string_view text, std::string_view blanks);
/// The same for a number, in decimal.
void ShowValue(PanelRow row, long long value, std::string_view blanks);

/// What the progress row says after `done` of `records` in `elapsed`: the share done, and the
/// time left in minutes from 90 s on, else in seconds to 5 s.
struct ProgressFigures {
  std::int64_t share = -1;
  std::int64_t left = 0;
  bool in_minutes = false;
  friend bool operator==(const ProgressFigures&, const ProgressFigures&) = default;
};
ProgressFigures ProgressFiguresOf(std::int64_t done, std::int64_t records,
                                  std::chrono::steady_clock::duration elapsed);
/// The row's text for `figures`: "42 %, about 5 min left".
std::string ProgressText(const ProgressFigures& figures);

/// The progress of a long pass, on row 16 below the panel: the label at column 10, then at
/// column 28 the share done and the time left. Shown only where a terminal shows the screen
/// and has room for it (16 rows, 60 columns), and for a user file of 1,000 records or more.
/// Every ending erases it, where the screen still has row 16.
class ProgressRow {
 public:
  /// Starts for a pass over `records` records; shows the label when the row is to be shown.
  /// `recount` gives the user file's records now: it is asked again when the pass has done as
  /// many as it was last told, so that users added meanwhile count too.
  ProgressRow(std::int64_t records, std::function<std::int64_t()> recount);
  ProgressRow(const ProgressRow&) = delete;
  ProgressRow& operator=(const ProgressRow&) = delete;
  /// A row still shown goes with it (a break or a failure ends the pass wherever it stands):
  /// it is blanked on the screen, which the ending then shows.
  ~ProgressRow();
  /// One more record done: the row is written again when its text changes.
  void Step();
  /// Erases the row, leaving the cursor where the pass leaves it (column 1, row 14).
  void Erase();

 private:
  // The row made, its label not yet shown.
  struct Made {};
  ProgressRow(Made, std::int64_t records, std::function<std::int64_t()> recount);

  bool shown_ = false;
  std::function<std::int64_t()> recount_;
  std::int64_t records_ = 0;
  std::int64_t done_ = 0;
  std::chrono::steady_clock::time_point start_;
  ProgressFigures figures_;  // what the row shows now
  std::size_t shown_length_ = 0;
};

/// The blanks after a name: enough to wipe the longest name a board keeps (35 characters),
/// and never fewer than 19.
std::string_view BlanksAfterName(std::size_t name_length);

}  // namespace userfile
