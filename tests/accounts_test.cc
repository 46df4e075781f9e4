// The list of accounts read as it stands: which line names an account, and which names none.

#include "host/accounts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace host {
namespace {

// All rows search one shared list, so a line added for one case must not change the answer of
// another.
TEST(AccountNameInTest, NamesTheFirstLineWithTheNumber) {
  // Both bbs and again carry 1000, so bbs must stay first. The short line needs its missing colon
  // after 1001, and the last line its missing line end, or their rows no longer test those edges.
  const std::string list =
      "root:x:0:0:root:/root:/bin/bash\n"
      "bbs:x:1000:1000:The board:/srv/board:/bin/sh\n"
      "short:x:1001\n"
      "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
      "again:x:1000:1000::/:/bin/sh\n"
      "last:x:1002:1002::/:/bin/sh";
  struct Case {
    const char* what;
    unsigned account;
    // No value means no line names the account: 6 gets none although 65534 begins with it, since
    // the whole field must match.
    std::optional<std::string> name;
  } cases[] = {
      {"the first line", 0, "root"},
      {"the first of two lines with the number", 1000, "bbs"},
      {"a line short of the field after its number", 1001, std::nullopt},
      {"a line in the middle", 65534, "nobody"},
      {"the last line, without its line end", 1002, "last"},
      {"no line with the number", 4242, std::nullopt},
      {"a number that only begins another", 6, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AccountNameIn(list, c.account), c.name) << c.what;
}

// Each row brings its own list. Where a good line follows an odd one, the search must go on and
// still reach bbs.
TEST(AccountNameInTest, OddLinesNameNothingOfAnotherAccount) {
  struct Case {
    const char* what;
    std::string list;
    // An empty name field still matches its number and gives "", which is not the same as no
    // value.
    std::optional<std::string> name;  // for account 1000
  } cases[] = {
      {"an empty list", "", std::nullopt},
      {"empty lines", "\n\n\n", std::nullopt},
      {"a line without a colon", "bbs x 1000\n", std::nullopt},
      {"a line with two fields", "bbs:x\n", std::nullopt},
      {"the number in the wrong field", "bbs:1000:x:\n", std::nullopt},
      {"a number with a sign", "bbs:x:+1000:1000::/:\n", std::nullopt},
      {"a number with leading zeros", "bbs:x:01000:1000::/:\n", std::nullopt},
      {"a line of NIS's that draws in all", "+::::::\n", std::nullopt},
      {"a line of NIS's that draws in one", "+bbs:x:1000:1000::/:\n", std::nullopt},
      {"a line of NIS's that keeps one out", "-bbs:x:1000:1000::/:\n", std::nullopt},
      {"a comment", "#bbs:x:1000:1000::/:\n", std::nullopt},
      {"a comment before the line", "# the board\n#x:x:1000:\nbbs:x:1000:1000::/:\n", "bbs"},
      {"a CR before the line end is the line's", "a:x:1:\r\nbbs:x:1000:\r\n", "bbs"},
      {"an empty name", ":x:1000:1000::/:\n", ""},
  };
  // A new row needs 1000 in its list, or it finds nothing for want of the number, not for its
  // oddity.
  for (const Case& c : cases) EXPECT_EQ(AccountNameIn(c.list, 1000), c.name) << c.what;
}

}  // namespace
}  // namespace host
