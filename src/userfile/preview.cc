// The preview of a pass: a step of the walk that shows and never rewrites.

#include "userfile/preview.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/escaped.h"
#include "console/told.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/process.h"
#include "userfile/balance_lines.h"
#include "userfile/pass_rule.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"
#include "userfile/walk.h"

namespace userfile {
namespace {

// Lines are held and written a block at a time: a preview of a large board writes many.
constexpr std::size_t kBlock = std::size_t{64} * 1024;

class Preview final : public WalkStep {
 public:
  // The rule keeps only a view of the flag's text, which must outlive this object.
  Preview(std::string_view flag_text, std::int16_t points) : rule_(flag_text, points) {}

  void Opened(const std::string& name, const host::FileFacts&) override {
    held_.append("Preview, nothing is written: flag ")
        .append(console::Escaped(rule_.flag_text()))
        .append(", ")
        .append(std::to_string(rule_.points()))
        .append(" file points, on ")
        .append(console::Escaped(host::FullPath(name)))
        .append("; records counted from 0")
        .append(host::kPlainLineEnd)
        .append(BalanceColumns())
        .append(host::kPlainLineEnd);
  }
  bool Consider(std::int64_t n, const UserRecord& record) override {
    ++users_;
    if (!rule_.Picks(record)) return false;
    ++flagged_;
    const std::int16_t balance = record.FilePoints();
    if (balance != rule_.points()) ++changing_;
    held_.append(BalanceLine(n, console::PlainTextOf(record.Name()), balance, rule_.points()))
        .append(host::kPlainLineEnd);
    if (held_.size() >= kBlock) WriteHeld();
    return false;
  }
  RecordChangeResult Change(std::int64_t, UserRecord&) override {
    return RecordChangeResult::LeftAsItIs();
  }
  void Done() override {
    const std::int64_t same = flagged_ - changing_;
    held_.append(std::to_string(flagged_))
        .append(" of ")
        .append(std::to_string(users_))
        .append(users_ == 1 ? " user has flag " : " users have flag ")
        .append(console::Escaped(rule_.flag_text()))
        .append(": ")
        .append(std::to_string(changing_))
        .append(" would change, ")
        .append(std::to_string(same))
        .append(same == 1 ? " has " : " have ")
        .append(std::to_string(rule_.points()))
        .append(" already")
        .append(host::kPlainLineEnd);
    WriteHeld();
    if (!rule_.NamesAFlag()) console::Tell(rule_.NoLetterFlag("nobody has it"));
  }
  /// A failure or a break part-way still shows the lines of the records read before it, above
  /// the report: nothing in it can end the program. After a good walk Done wrote them all.
  void Finished(int) override {
    if (!held_.empty()) (void)host::WriteStandardOutput(held_);
    held_.clear();
  }

 private:
  void WriteHeld() {
    const host::IoResult result = host::WriteStandardOutput(held_);
    held_.clear();
    // The lines are all a preview gives: once nobody reads them, it ends.
    ending::CheckOutput(result, ending::Unit::kPreview, ending::Reader::kNeeded);
  }

  PassRule rule_;
  std::int64_t users_ = 0;
  std::int64_t flagged_ = 0;
  std::int64_t changing_ = 0;
  std::string held_;
};

}  // namespace

int PreviewPoints(const PassRequest& request, host::File& file) {
  Preview preview(request.flag_text, request.points);
  WalkOptions options = UnwatchedWalk(ending::Unit::kPreview, host::FileAccess::kRead);
  options.not_found_hint = [&request] { return SeparatorHint(request.data_path); };
  RunWalk(UserFileName(request.data_path), file, preview, options);
  return 0;
}

}  // namespace userfile
