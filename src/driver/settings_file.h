#pragma once
// The settings file "tallyq.cfg" in the current directory: the data path, the flag and the
// points text on lines 1 to 3, then a fixed legend for a person who opens it. Lines end with
// CR LF; the values are kept byte for byte.

#include <functional>
#include <string>

#include "driver/settings.h"

namespace driver {

inline constexpr char kSettingsFileName[] = "tallyq.cfg";

/// Reads lines as the settings file is read: a line ends at CR (one LF right after it is
/// skipped too) and keeps at most its first 255 characters; a lone LF is an ordinary
/// character; a Ctrl-Z ends the readable data; past the end every line is empty.
class SettingsLineReader {
 public:
  /// `next` gives the file's next byte, or -1 at its end.
  explicit SettingsLineReader(std::function<int()> next) : next_(std::move(next)) {}
  std::string ReadLine();

 private:
  int Next();

  std::function<int()> next_;
  int held_ = -2;  // a byte read ahead, or -2 for none
  bool ended_ = false;
};

/// Opens the settings file and reads its first three lines into `settings.ConfigLines`.
/// False, with nothing shown and nothing pending, when the file does not open.
bool ReadSettingsFile(Settings& settings);

/// Replaces the settings file with `settings.ConfigLines` and the legend. Returns only when all
/// of it is on disk; any failure ends the program with the run-time error report and leaves
/// an earlier settings file as it was.
void WriteSettingsFile(const Settings& settings);

}  // namespace driver
