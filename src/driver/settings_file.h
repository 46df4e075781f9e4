#pragma once
// The settings file "tallyq.cfg" in the current directory: the data path, the flag and the
// points text on lines 1 to 3, then a fixed legend for a person who opens it. Lines end with
// CR LF; the values are kept byte for byte.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "driver/settings.h"
#include "host/codes.h"

namespace driver {

inline constexpr char kSettingsFileName[] = "tallyq.cfg";

/// The most of a path or points line that is kept, far more than any system takes as a path.
/// A longer line is kept that far and marked with a Ctrl-Z, which never stands in a line read
/// from the file: such a path opens nothing and such a points text is no number.
constexpr std::size_t kLongestKeptLine = 65536;

/// Reads lines as the settings file is read: a line ends at CR (one LF right after it is
/// skipped too, when the next line is read); a lone LF is an ordinary character; a Ctrl-Z ends
/// the readable data; past the end every line is empty. A line is read without reading past
/// its CR.
class SettingsLineReader {
 public:
  /// `next` gives the file's next byte, or -1 at its end.
  explicit SettingsLineReader(std::function<int()> next) : next_(std::move(next)) {}
  /// The next line, of which at most `keep` characters are kept; up to kLongestKeptLine more
  /// of it are skipped. A line longer than that ends the data there, so that reading a file
  /// whose line never ends (a file of zeros) takes a bounded number of bytes.
  std::string ReadLine(std::size_t keep);
  /// True when the line just read was longer than it could keep.
  bool cut() const { return cut_; }

 private:
  int Next();

  std::function<int()> next_;
  int held_ = -2;          // a byte read ahead, or -2 for none
  bool after_cr_ = false;  // the line before ended at a CR: an LF right after it is skipped
  bool ended_ = false;
  bool cut_ = false;
};

/// Opens the settings file and reads its first three lines into `lines`: the flag line cut
/// to 255 characters, the path and points lines whole (see kLongestKeptLine). kOk; or, with
/// nothing shown and nothing pending, the refusal when the file does not open.
host::IoResult ReadSettingsFile(ConfigLines& lines);

/// Replaces the settings file with `lines` and the legend; through a symbolic link, the file
/// it points at. Returns only when all of it is on disk; any failure ends the program with the
/// run-time error report and, where a new file was to take the old one's place, leaves an
/// earlier settings file as it was. Where no new file can take its place (see
/// host::FileReplacement), the old one is written over in place, so that a crash leaves it
/// holding the old settings or the new, never fewer bytes; a write stopped part-way puts the
/// old bytes back, but a sync or a cut that fails after the whole write leaves the new
/// settings there, unsynced or followed by the old file's tail.
void WriteSettingsFile(const ConfigLines& lines);

}  // namespace driver
