// The point-granting pass: the step that shows each record and sets flagged users' balances.

#include "userfile/grant_points.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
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

constexpr char kHexDigits[] = "0123456789abcdef";

// `name` in bash's $'...', each byte a told line would show escaped (a tab, a newline, another
// control, a byte that is not UTF-8) written as \t, \n, \r or \xHH, and the quote and the
// backslash escaped: one line of printable text that names the very file.
std::string DollarQuoted(std::string_view name) {
  std::string quoted = "$'";
  const auto hex = [&quoted](char c) {
    const auto b = static_cast<unsigned char>(c);
    quoted.append("\\x").append(1, kHexDigits[b >> 4]).append(1, kHexDigits[b & 0xF]);
  };
  for (std::size_t at = 0; at < name.size();) {
    const auto b = static_cast<unsigned char>(name[at]);
    if (b >= 0x80) {
      // A run of bytes beyond ASCII stays as it is where it shows so (letters in UTF-8).
      std::size_t end = at;
      while (end < name.size() && static_cast<unsigned char>(name[end]) >= 0x80) ++end;
      const std::string_view run = name.substr(at, end - at);
      if (console::Escaped(run) == run) {
        quoted.append(run);
      } else {
        for (const char c : run) hex(c);
      }
      at = end;
      continue;
    }
    if (b == '\t') {
      quoted.append("\\t");
    } else if (b == '\n') {
      quoted.append("\\n");
    } else if (b == '\r') {
      quoted.append("\\r");
    } else if (b < 0x20 || b == 0x7F) {
      hex(name[at]);
    } else {
      if (b == '\'' || b == '\\') quoted.push_back('\\');
      quoted.push_back(name[at]);
    }
    ++at;
  }
  return quoted.append(1, '\'');
}

// `name` as a shell takes it whole, so that the command it stands in can be pasted: as it is
// where it holds only the usual characters of a path; else quoted, in single quotes where a
// told line shows it as it is, else in $'...' (single quotes would take its escapes, \t, as
// the two characters). On Windows in double quotes, as cmd takes them.
std::string Pasteable(const std::string& name) {
  std::string usual = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:=@%+,-";
  if (!host::kPosixPaths) usual.push_back('\\');
  if (name.find_first_not_of(usual) == std::string::npos) return name;
  if (host::kPosixPaths && console::Escaped(name) != name) return DollarQuoted(name);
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
  // The full path is had from the name, after the open: where the name was given to another
  // file meanwhile, the journal would name a file the pass never wrote, and its undo would
  // write there.
  if (const host::FileFacts named = host::InspectFile(full);
      !named.exists || named.volume != opened.volume || named.id != opened.id) {
    ending::CheckIo(host::kAccessDenied, ending::Unit::kGrantPoints, name,
                    "another file was put in its place as the pass began, so no journal can "
                    "name it: no record was touched");
  }
  JournalHeader header = rule_.Header(full);
  // So that an undo can tell this pass, killed, from this pass still running.
  header.process = host::ProcessNumber();
  header.machine = host::MachineName();
  if (const host::IoResult begun = journal_.Begin(journal_name_, header, opened); !begun.ok()) {
    // Said in the sysop's words, not the system's "File exists".
    if (begun == host::kFileExists) {
      ending::CheckIo(begun, ending::Unit::kGrantPoints, journal_name_,
                      JournalThereAlready(journal_name_));
    }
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

void PointsGrant::Finished(int status) {
  if (status != 0) {
    (void)End(status);
    // A failure or a break after the first record: the journal takes back what was rewritten.
    if (journal_.records() > 0) TellTheJournal();
    return;
  }
  if (const host::IoResult ended = End(0); !ended.ok()) {
    if (journal_.records() > 0) TellTheJournal();
    JournalFailed(ended,
                  "the records stay rewritten, and --undo takes them back as a killed pass's");
  }
  if (!journal_name_.empty()) TellTheJournal();
}

void PointsGrant::TellTheJournal() const {
  if (!console::ScreenShown()) return;
  try {
    console::TellAtEveryEnding(JournalNote());
  } catch (const std::bad_alloc&) {
    // No memory for the line: the ending that is under way stays as it is.
  }
}

std::string PointsGrant::JournalNote() const {
  const int records = journal_.records();
  std::string note = "the journal ";
  note.append(console::Escaped(journal_name_)).append(" holds ").append(std::to_string(records));
  note.append(records == 1 ? " record" : " records");
  // A name that starts with a dash is given as --undo=NAME, which no reader takes for an option.
  note.append(journal_name_.starts_with('-') ? "; talquil --undo=" : "; talquil --undo ");
  note.append(Pasteable(journal_name_)).append(" takes the pass back");
  return note;
}

std::string JournalThereAlready(const std::string& journal_name) {
  constexpr char kAfter[] = ": nothing was changed; give --journal a new name for this pass";
  const host::FileFacts facts = host::InspectFile(journal_name);
  if (facts.directory) return std::string("a folder of that name is there already") + kAfter;
  // A file of data alone is read, as the open file is, not its name: a pipe or a device could
  // hold the pass up for ever.
  host::HostFile file;
  std::optional<ReadJournal> journal;
  if (facts.regular && file.Open(journal_name, host::FileAccess::kRead).ok() &&
      file.Facts().regular) {
    JournalParser parser;
    std::array<std::uint8_t, std::size_t{64} * 1024> block{};
    for (std::size_t got = 0; file.Read(block, got).ok() && got > 0;) {
      if (!parser.Feed({reinterpret_cast<const char*>(block.data()), got})) break;
    }
    journal = parser.Finish();
    (void)file.Close();
  }
  if (!journal) return std::string("a file of that name is there already") + kAfter;
  if (journal->damaged_line != 0 || journal->far_too_long) {
    return std::string("a file of that name is there already, not a journal") + kAfter;
  }
  const std::size_t records = journal->entries.size();
  std::string what = "a journal is there already (";
  what.append(std::to_string(records)).append(records == 1 ? " record" : " records");
  what.append(", of the pass of ").append(console::Escaped(journal->header.started)).append(")");
  return what.append(kAfter);
}

int GrantPoints(const PassRequest& request, host::File& file) {
  PointsGrant grant(request.flag_text, request.points);
  grant.ShowLabels();
  if (!request.journal.empty()) grant.KeepJournal(request.journal);
  WalkOptions options;
  options.not_found_hint = [&request] { return SeparatorHint(request.data_path); };
  // The journal's last line, and on a terminal where the journal is and how to use it, come
  // as the walk finishes (PointsGrant::Finished).
  RunWalk(UserFileName(request.data_path), file, grant, options);
  return 0;
}

}  // namespace userfile
