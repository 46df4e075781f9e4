// The point-granting pass: the step that shows each record and sets flagged users' balances.

#include "userfile/grant_points.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/escaped.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/process.h"
#include "userfile/journal.h"
#include "userfile/status_panel.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"
#include "userfile/walk.h"

namespace userfile {

PointsGrant::PointsGrant(std::string_view flag_text, std::int16_t points)
    : flag_text_(flag_text), points_(points), flag_number_(FlagNumberOf(flag_text)) {}

void PointsGrant::ShowLabels() const {
  std::string heading = "            Giving all users with flag ";
  heading.append(flag_text_).append(" ").append(std::to_string(points_)).append(" filepoints");
  std::string flag_label(flag_text_);
  flag_label.append(" Flag?        : ");
  // The fourth label's "Ftps" is the program's own text, as operators know it: keep it.
  ShowPanel(heading, {"User Name      : ", flag_label, "User Old Fpts  : ", "User New Ftps  : "});
}

bool PointsGrant::Consider(std::int64_t, const UserRecord& record) {
  // Trailing blanks wipe what a longer value of the record before left on the panel: the 12
  // after a balance and the 6 after the points granted are the panel's own, as operators know
  // it (the 19 after a name stand with the panel's layout).
  constexpr std::string_view kAfterBalance = "            ";
  constexpr std::string_view kAfterPoints = "      ";
  static_assert(kAfterBalance.size() == 12 && kAfterPoints.size() == 6);
  const bool flag_set = flag_number_ != 0 && record.FlagSet(flag_number_);
  console::SetTextColor(console::kYellow);
  ShowValue(PanelRow::kFirst, record.Name(), BlanksAfterName(record.Name().size()));
  ShowValue(PanelRow::kThird, record.FilePoints(), kAfterBalance);
  ShowValue(PanelRow::kSecond, flag_set ? "Yes  " : "No   ", "");
  if (flag_set) {
    ShowValue(PanelRow::kFourth, points_, kAfterPoints);
  } else {
    ShowValue(PanelRow::kFourth, record.FilePoints(), kAfterBalance);
  }
  return flag_set;
}

void PointsGrant::KeepJournal(JournalWriter* journal, std::string journal_name) {
  journal_ = journal;
  journal_name_ = std::move(journal_name);
}

RecordChangeResult PointsGrant::Change(std::int64_t n, UserRecord& record) {
  if (journal_ != nullptr) {
    // The line is on the disk before the record changes, so that however the pass ends, a
    // record it rewrote can be put back.
    const JournalEntry entry{n, record.FilePoints(), points_, std::string(record.Name())};
    // Its failure stops the walk, told as the journal's.
    if (const host::IoResult result = journal_->Write(entry); !result.ok()) {
      return {result, false, journal_name_};
    }
  }
  record.SetFilePoints(points_);
  return {};
}

void PointsGrant::Done() {
  // From cron a flag that names no flag would grant nothing night after night, unheard of.
  if (NamesAFlag()) return;
  console::Tell("the flag \"" + console::Escaped(flag_text_) +
                "\" names no letter flag (A to Z): nobody was granted any file points");
}

int GrantPoints(std::string_view data_path, std::string_view flag_text, std::int16_t points,
                host::File& file, const std::string& journal_name) {
  PointsGrant grant(flag_text, points);
  grant.ShowLabels();
  const std::string name = std::string(data_path) + "user.lst";
  // The journal outlives any ending, which writes its last line.
  const auto journal = std::make_shared<JournalWriter>();
  if (!journal_name.empty()) {
    const JournalHeader header{host::FullPath(name), std::string(flag_text), points,
                               host::UtcTimestamp()};
    // The journal holds names and balances: no other account may read or write it where it
    // may not read or write the user file. Its owner, who will undo the pass, always may.
    const host::FileFacts users = host::InspectFile(name);
    const unsigned mode = host::NewFileMode() & (0600U | (users.exists ? users.mode & 0066U : 0U));
    ending::CheckIo(journal->Begin(journal_name, header, mode), ending::Unit::kGrantPoints,
                    journal_name);
    console::AtEveryEnding([journal](int status) { journal->End(status); });
    grant.KeepJournal(journal.get(), journal_name);
  }
  WalkOptions options;
  options.data_path = std::string(data_path);
  RunWalk(name, file, grant, options);
  journal->End(0);
  return 0;
}

}  // namespace userfile
