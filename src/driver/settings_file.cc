// The settings file's format: its three lines and legend, each ended by CR LF, read and written.

#include "driver/settings_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/told.h"
#include "driver/settings.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/replacement.h"

namespace driver {
namespace {

using host::HostFile;
using host::IoResult;
using host::kOk;

constexpr int kCtrlZ = 26;

constexpr std::array<std::string_view, 4> kSettingsLegend = {
    "---------------", "Line 1 = Path to data", "Line 2 = Flag", "Line 3 = File Points"};

// Reads the open settings file a block at a time; a failed read ends the data, and its code
// waits in `failed()` for the check after the line. A break also ends the data, and that
// check acts on it.
class FileBytes {
 public:
  explicit FileBytes(HostFile& file) : file_(file) {}
  int Next() {
    if (at_ == size_) {
      if (ended_) return -1;
      failed_ = file_.Read(buffer_, size_);
      at_ = 0;
      if (failed_ != kOk || size_ == 0) {
        ended_ = true;
        size_ = 0;
        return -1;
      }
    }
    return buffer_[at_++];
  }
  IoResult failed() const { return failed_; }

 private:
  HostFile& file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  IoResult failed_ = kOk;
};

// The settings file being written, replaced safely (see host::FileReplacement). A failure or a
// break ends the program through a check, and the replacement, let go on the way, leaves
// nothing of a half-written file.
class SettingsWriter {
 public:
  [[nodiscard]] IoResult Create() { return file_.Begin(kSettingsFileName); }
  [[nodiscard]] IoResult WriteLine(std::string_view text) {
    return file_.Write(std::string(text) + "\r\n");
  }
  [[nodiscard]] IoResult Close() { return file_.Commit(); }

 private:
  host::FileReplacement file_;
};

}  // namespace

int SettingsLineReader::Next() {
  if (held_ != -2) {
    const int b = held_;
    held_ = -2;
    return b;
  }
  return next_();
}

std::string SettingsLineReader::ReadLine(std::size_t keep) {
  std::string text;
  std::size_t skipped = 0;  // the bytes of the line past `keep`
  cut_ = false;
  if (ended_) return text;
  // The LF that may follow the CR of the line before is looked for only now, so that reading
  // a line never waits for a byte after it (a settings file that is a pipe or a terminal).
  if (after_cr_) {
    after_cr_ = false;
    const int after = Next();
    if (after < 0) {
      ended_ = true;
      return text;
    }
    if (after != '\n') held_ = after;
  }
  for (;;) {
    const int b = Next();
    if (b < 0 || b == kCtrlZ) {
      ended_ = true;
      return text;
    }
    if (b == '\r') break;
    if (text.size() < keep) {
      text += static_cast<char>(b);
      continue;
    }
    cut_ = true;
    // A line that never ends (a file of zeros, a device) is read no further than its cap
    // allows: nothing after it is read, so every later line is empty.
    if (++skipped > kLongestKeptLine) {
      ended_ = true;
      return text;
    }
  }
  after_cr_ = true;
  return text;
}

IoResult ReadSettingsFile(ConfigLines& lines) {
  // A device (a link to /dev/zero, a terminal) or a socket is no settings file, and reading
  // one may hold the program for ever: it is refused before it is opened, as the user file
  // is, and once more after, should another name have taken its place meanwhile.
  const host::FileFacts facts = host::InspectFile(kSettingsFileName);
  const auto refuse_a_device = [] {
    ending::CheckIo({host::kAccessDenied, "a device or a socket, not a settings file"},
                    ending::Unit::kSettingsFile, kSettingsFileName);
  };
  if (facts.device) refuse_a_device();

  HostFile file;
  IoResult opened = file.Open(kSettingsFileName, host::FileAccess::kRead);
  if (opened == kOk && facts.directory) opened = host::kAccessDenied;
  // The one outcome the program tests itself: a file that does not open is no failure.
  if (opened != kOk) return opened;
  if (file.IsDevice()) refuse_a_device();

  FileBytes bytes(file);
  SettingsLineReader reader([&bytes] { return bytes.Next(); });
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const bool whole = k != kFlagLine;
    lines[k] = reader.ReadLine(whole ? kLongestKeptLine : kMaxText);
    if (whole && reader.cut()) lines[k] += static_cast<char>(kCtrlZ);
    ending::CheckIo(bytes.failed(), ending::Unit::kSettingsFile, kSettingsFileName);
  }
  // A settings file written by an editor with LF line ends reads as one long line, and one
  // made with echo has an LF at the end of its last line; the screens that follow would not
  // say why, so the reason is told.
  const bool lf_in_a_line = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find('\n') != std::string::npos;
  });
  if (lf_in_a_line) {
    console::Tell(
        "tallyq.cfg: its lines end with LF alone; the settings file's lines must end with CR "
        "LF");
  }
  return kOk;
}

void WriteSettingsFile(const ConfigLines& lines) {
  SettingsWriter writer;
  constexpr ending::Unit kUnit = ending::Unit::kSettingsFile;
  const std::string_view name = kSettingsFileName;
  ending::CheckIo(writer.Create(), kUnit, name);
  for (const std::string& line : lines) ending::CheckIo(writer.WriteLine(line), kUnit, name);
  for (std::string_view line : kSettingsLegend) {
    ending::CheckIo(writer.WriteLine(line), kUnit, name);
  }
  ending::CheckIo(writer.Close(), kUnit, name);
}

}  // namespace driver
