#pragma once
// The rule of a pass, which the pass, its preview and its journal share: the records it picks
// (those whose chosen letter flag is set) and the balance they get. And the name of the user
// file a data path gives.

#include <cstdint>
#include <string>
#include <string_view>

#include "userfile/journal.h"
#include "userfile/user_record.h"

namespace userfile {

/// The user file's name in the data path `data_path`, which is its start, used verbatim.
std::string UserFileName(std::string_view data_path);
/// The commonest mistake: a data path given without its final separator, so that "user.lst"
/// is glued to the folder's name. Where the path with it names a user file, what to say after
/// the refusal of the open (" (is the data path /srv/board/data/ ?)"); else "".
std::string SeparatorHint(std::string_view data_path);

/// What a pass, or its preview, is asked to do: walk the user file of `data_path` by the rule
/// of `flag_text` and `points`, keeping the journal `journal` (a pass's alone; "" for none).
/// A new option of a pass is a field here.
struct PassRequest {
  std::string data_path;
  std::string flag_text;
  std::int16_t points = 0;
  std::string journal;
};

class PassRule {
 public:
  PassRule(std::string_view flag_text, std::int16_t points)
      : flag_text_(flag_text), points_(points), flag_number_(FlagNumberOf(flag_text)) {}

  /// Whether the pass rewrites `record`: its flag is set.
  bool Picks(const UserRecord& record) const {
    return flag_number_ != 0 && record.FlagSet(flag_number_);
  }
  /// The balance a picked record gets.
  std::int16_t points() const { return points_; }
  /// The flag as given.
  std::string_view flag_text() const { return flag_text_; }
  /// False when the flag text names no letter flag: then the pass picks nobody.
  bool NamesAFlag() const { return flag_number_ != 0; }
  /// What to tell when it names none, followed by `meaning` (what that means to the run).
  std::string NoLetterFlag(std::string_view meaning) const;
  /// The journal's header of a pass by this rule over the user file `user_file` (its full
  /// path), started now.
  JournalHeader Header(const std::string& user_file) const;

 private:
  // Its own copy: the settings it came from may go before the pass does.
  std::string flag_text_;
  std::int16_t points_;
  int flag_number_;  // 1 to 26, or 0 for none
};

}  // namespace userfile
