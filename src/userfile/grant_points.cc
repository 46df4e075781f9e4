// The point-granting pass: the step that shows each record and sets flagged users' balances.

#include "userfile/grant_points.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/escaped.h"
#include "console/told.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/process.h"
#include "userfile/journal.h"
#include "userfile/pass_rule.h"
#include "userfile/status_panel.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"
#include "userfile/walk.h"

namespace userfile {
namespace {

// `name` as a shell takes it whole, so that the command it stands in can be pasted: as it is
// where it holds only the usual characters of a path, else quoted.
std::string Pasteable(const std::string& name) {
  std::string usual = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:=@%+,-";
  if (!host::kPosixPaths) usual.push_back('\\');
  if (name.find_first_not_of(usual) == std::string::npos) return name;
  const char mark = host::kPosixPaths ? '\'' : '"';
  std::string quoted(1, mark);
  for (const char c : name) {
    quoted.push_back(c);
    // A quote inside single quotes: end them, an escaped quote, and start them again.
    if (host::kPosixPaths && c == '\'') quoted.append(1, '\\').append(2, '\'');
  }
  quoted.push_back(mark);
  return quoted;
}

}  // namespace

PointsGrant::PointsGrant(std::string_view flag_text, std::int16_t points)
    : rule_(flag_text, points) {}

void PointsGrant::ShowLabels() const {
  std::string heading = "            Giving all users with flag ";
  heading.append(rule_.flag_text())
      .append(" ")
      .append(std::to_string(rule_.points()))
      .append(" filepoints");
  std::string flag_label(rule_.flag_text());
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
  const bool flag_set = rule_.Picks(record);
  console::SetTextColor(console::kYellow);
  ShowValue(PanelRow::kFirst, record.Name(), BlanksAfterName(record.Name().size()));
  ShowValue(PanelRow::kThird, record.FilePoints(), kAfterBalance);
  ShowValue(PanelRow::kSecond, flag_set ? "Yes  " : "No   ", "");
  if (flag_set) {
    ShowValue(PanelRow::kFourth, rule_.points(), kAfterPoints);
  } else {
    ShowValue(PanelRow::kFourth, record.FilePoints(), kAfterBalance);
  }
  return flag_set;
}

void PointsGrant::KeepJournal(std::string journal_name) {
  journal_name_ = std::move(journal_name);
}

void PointsGrant::Opened(const std::string& name, const host::FileFacts& opened) {
  if (journal_name_.empty()) return;
  // An undo run from another folder would take a name from the current folder for another
  // board's user file: a journal names its user file by its full path, or there is none.
  std::string full;
  if (const host::IoResult made = host::FullPathOf(name, full); !made.ok()) {
    std::string why = made.SystemWords();
    if (!why.empty()) why = " (" + why + ")";
    ending::CheckIo(
        made, ending::Unit::kGrantPoints, name,
        "its full path cannot be had" + why + ", so no journal can name it: no record was touched");
  }
  JournalHeader header = rule_.Header(full);
  // So that an undo can tell this pass, killed, from this pass still running.
  header.process = host::ProcessNumber();
  header.machine = host::MachineName();
  if (const host::IoResult begun = journal_.Begin(journal_name_, header, opened); !begun.ok()) {
    JournalFailed(begun, "no record was touched");
  }
}

void PointsGrant::JournalFailed(host::IoResult result, std::string_view after,
                                ending::Place where) const {
  std::string told;
  if (const std::string_view what = journal_.failure(); !what.empty()) {
    std::string why = result.SystemWords();
    if (why.empty()) why = ending::ReasonFor(result);
    told.append(what).append(": ").append(why).append("; ").append(after);
  }
  ending::CheckIo(result, ending::Unit::kGrantPoints, journal_name_, told, where);
}

RecordChangeResult PointsGrant::Change(std::int64_t n, UserRecord& record) {
  if (!journal_name_.empty()) {
    // The line is on the disk before the record changes, so that however the pass ends, a
    // record it rewrote can be put back.
    const JournalEntry entry{n, record.FilePoints(), rule_.points(), std::string(record.Name())};
    // Its failure stops the walk, told as the journal's.
    if (const host::IoResult result = journal_.Write(entry); !result.ok()) {
      return {result, false, journal_name_};
    }
  }
  record.SetFilePoints(rule_.points());
  return {};
}

void PointsGrant::Done() {
  // From cron a flag that names no flag would grant nothing night after night, unheard of.
  if (rule_.NamesAFlag()) return;
  console::Tell(rule_.NoLetterFlag("nobody was granted any file points"));
}

host::IoResult PointsGrant::End(int status) {
  return journal_.End(status);
}

void PointsGrant::EndWell() {
  if (const host::IoResult ended = End(0); !ended.ok()) {
    JournalFailed(ended,
                  "the records stay rewritten, and --undo takes them back as a killed pass's");
  }
}

std::string PointsGrant::JournalNote() const {
  const std::string name = console::Escaped(journal_name_);
  const int records = journal_.records();
  std::string note = "the journal ";
  note.append(name).append(" holds ").append(std::to_string(records));
  note.append(records == 1 ? " record" : " records").append("; talquil --undo ");
  note.append(Pasteable(name)).append(" takes the pass back");
  return note;
}

int GrantPoints(std::string_view data_path, std::string_view flag_text, std::int16_t points,
                host::File& file, const std::string& journal_name) {
  PointsGrant grant(flag_text, points);
  grant.ShowLabels();
  if (!journal_name.empty()) grant.KeepJournal(journal_name);
  WalkOptions options;
  options.not_found_hint = [data_path] { return SeparatorHint(data_path); };
  RunWalk(UserFileName(data_path), file, grant, options);
  grant.EndWell();
  // On a terminal the sysop hears where the journal is and how to use it; from cron a good
  // pass stays quiet.
  if (!journal_name.empty() && console::ScreenShown()) console::Tell(grant.JournalNote());
  return 0;
}

}  // namespace userfile
