// The rule of a pass, told and written down.

#include "userfile/pass_rule.h"

#include <string>
#include <string_view>

#include "console/escaped.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/process.h"
#include "userfile/journal.h"

namespace userfile {

// An empty path gives the bare "user.lst", which the undo's rules compare with a name's last part.
std::string UserFileName(std::string_view data_path) {
  return std::string(data_path) + "user.lst";
}

std::string SeparatorHint(std::string_view data_path) {
  // An empty path means the current folder, so no separator can be missing from it.
  if (data_path.empty() || host::EndsWithSeparator(data_path)) return {};
  const std::string meant = host::WithSeparator(data_path);
  const host::FileFacts facts = host::InspectFile(UserFileName(meant));
  // The hint is given only where the corrected path leads to something that exists and is not a
  // folder.
  if (!facts.exists || facts.directory) return {};
  return " (is the data path " + console::Escaped(meant) + " ?)";
}

std::string PassRule::NoLetterFlag(std::string_view meaning) const {
  std::string note = "the flag \"" + console::Escaped(flag_text_);
  return note.append("\" names no letter flag (A to Z): ").append(meaning);
}

JournalHeader PassRule::Header(const std::string& user_file) const {
  // The process number starts at 0, which RefusalOfARunningPass takes as no process named.
  return {user_file, std::string(flag_text_), points_, host::UtcTimestamp(), 0, {}};
}

}  // namespace userfile
