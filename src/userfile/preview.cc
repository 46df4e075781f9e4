// The preview of a pass: a step of the walk that shows and never rewrites.

#include "userfile/preview.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/escaped.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/process.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"
#include "userfile/walk.h"

namespace userfile {
namespace {

// Lines are held and written a block at a time: a preview of a large board writes many.
constexpr std::size_t kBlock = std::size_t{64} * 1024;

class Preview final : public RecordStep {
 public:
  Preview(std::string_view flag_text, std::int16_t points)
      : flag_text_(flag_text), points_(points), flag_number_(FlagNumberOf(flag_text)) {}

  bool Consider(std::int64_t n, const UserRecord& record) override {
    ++users_;
    if (flag_number_ == 0 || !record.FlagSet(flag_number_)) return false;
    ++flagged_;
    const std::int16_t balance = record.FilePoints();
    if (balance != points_) ++changing_;
    held_->append(std::to_string(n))
        .append("  ")
        .append(console::PlainTextOf(record.Name()))
        .append("  ")
        .append(std::to_string(balance))
        .append(" -> ")
        .append(std::to_string(points_))
        .append(host::kPlainLineEnd);
    if (held_->size() >= kBlock) WriteHeld();
    return false;
  }
  RecordChangeResult Change(std::int64_t, UserRecord&) override {
    return RecordChangeResult::LeftAsItIs();
  }
  void Done() override {
    const std::int64_t same = flagged_ - changing_;
    held_->append(std::to_string(flagged_))
        .append(" of ")
        .append(std::to_string(users_))
        .append(users_ == 1 ? " user has flag " : " users have flag ")
        .append(console::Escaped(flag_text_))
        .append(": ")
        .append(std::to_string(changing_))
        .append(" would change, ")
        .append(std::to_string(same))
        .append(same == 1 ? " has " : " have ")
        .append(std::to_string(points_))
        .append(" already; nothing was written")
        .append(host::kPlainLineEnd);
    WriteHeld();
    if (flag_number_ == 0) {
      console::Tell("the flag \"" + console::Escaped(flag_text_) +
                    "\" names no letter flag (A to Z): nobody has it");
    }
  }
  /// The lines held so far, for an ending that comes before Done.
  std::shared_ptr<std::string> held() const { return held_; }

 private:
  void WriteHeld() {
    const host::IoResult result = host::WriteStandardOutput(*held_);
    held_->clear();
    ending::CheckIo(result, ending::Unit::kPreview, "standard output", result.SystemWords());
  }

  std::string_view flag_text_;
  std::int16_t points_;
  int flag_number_;
  std::int64_t users_ = 0;
  std::int64_t flagged_ = 0;
  std::int64_t changing_ = 0;
  std::shared_ptr<std::string> held_ = std::make_shared<std::string>();
};

}  // namespace

int PreviewPoints(std::string_view data_path, std::string_view flag_text, std::int16_t points,
                  host::File& file) {
  Preview preview(flag_text, points);
  // A failure or a break part-way still shows the lines of the records read before it, above
  // the report.
  console::AtEveryEnding([held = preview.held()](int) {
    if (!held->empty()) (void)host::WriteStandardOutput(*held);
    held->clear();
  });
  WalkOptions options;
  options.unit = ending::Unit::kPreview;
  options.access = host::FileAccess::kRead;
  options.pause_ms = 0;
  options.progress = false;
  options.read_ahead = true;
  options.data_path = std::string(data_path);
  RunWalk(std::string(data_path) + "user.lst", file, preview, options);
  return 0;
}

}  // namespace userfile
