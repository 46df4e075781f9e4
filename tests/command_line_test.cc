// The command line read as a sysop's other tools read theirs: options anywhere, "--" ending
// them, and every unknown option, missing file and contradiction refused.

#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using driver::Asked;
using driver::ReadCommandLine;

// The dashes that are not ASCII, in UTF-8, as a pasted option brings them.
const std::string kHyphen = "\xe2\x80\x90";
const std::string kNonBreakingHyphen = "\xe2\x80\x91";
const std::string kFigureDash = "\xe2\x80\x92";
const std::string kEnDash = "\xe2\x80\x93";
const std::string kEmDash = "\xe2\x80\x94";
const std::string kHorizontalBar = "\xe2\x80\x95";
const std::string kMinusSign = "\xe2\x88\x92";
// The small and fullwidth ones of East Asian input methods and the web pages they wrote.
const std::string kSmallEmDash = "\xef\xb9\x98";
const std::string kSmallHyphenMinus = "\xef\xb9\xa3";
const std::string kFullwidthHyphenMinus = "\xef\xbc\x8d";
const std::string kSeeHelp = " (talquil --help lists the options)";

std::string Words(const std::vector<std::string>& words) {
  std::string shown;
  for (const std::string& word : words) shown.append("[").append(word).append("]");
  return shown;
}

// What a command line was read as, in a word or a few: "help", "version", "refused: why",
// or what is asked ("pass", "config", "undo") with the options and the other arguments, as
// "pass -n journal=j [/b/][Z][5]".
std::string ReadAs(const std::vector<std::string>& words) {
  const driver::CommandLine line = ReadCommandLine(words);
  switch (line.asked) {
    case Asked::kHelp:
      return "help";
    case Asked::kVersion:
      return "version";
    case Asked::kRefused:
      return "refused: " + line.refusal;
    case Asked::kConfig:
    case Asked::kUndo:
    case Asked::kPass:
      break;
  }
  std::vector<std::string> read = {line.asked == Asked::kConfig ? "config"
                                   : line.asked == Asked::kUndo ? "undo"
                                                                : "pass"};
  if (line.dry_run) read.emplace_back("-n");
  if (line.journal) read.push_back("journal=" + *line.journal);
  if (line.undo) read.push_back("undo=" + *line.undo);
  if (!line.arguments.empty()) read.push_back(Words(line.arguments));
  std::string joined = read[0];
  for (std::size_t k = 1; k < read.size(); ++k) joined.append(" ").append(read[k]);
  return joined;
}

TEST(CommandLineTest, OptionsAreReadWhereverTheyStandAndTheWrongOnesRefused) {
  const struct Case {
    std::vector<std::string> line;
    std::string read_as;
  } cases[] = {
      // The forms of today.
      {{}, "pass"},
      {{"/b/", "Z", "5"}, "pass [/b/][Z][5]"},
      {{"/b/", "Z", "5", "extra", "more"}, "pass [/b/][Z][5][extra][more]"},
      {{"-c"}, "config [-c]"},
      {{"-C", "x", "y"}, "config [-C][x][y]"},
      {{"--dry-run", "/b/", "Z", "5"}, "pass -n [/b/][Z][5]"},
      {{"-n"}, "pass -n"},
      {{"--journal", "j", "/b/", "Z", "5"}, "pass journal=j [/b/][Z][5]"},
      {{"--undo", "j"}, "undo undo=j"},
      // Options after the arguments and between them, their = forms, their short starts.
      {{"/b/", "Z", "5", "--dry-run"}, "pass -n [/b/][Z][5]"},
      {{"/b/", "-n", "Z", "5"}, "pass -n [/b/][Z][5]"},
      {{"/b/", "Z", "5", "--journal", "j"}, "pass journal=j [/b/][Z][5]"},
      {{"/b/", "--journal=j", "Z", "5"}, "pass journal=j [/b/][Z][5]"},
      {{"--journal=a=b", "/b/", "Z", "5"}, "pass journal=a=b [/b/][Z][5]"},
      {{"--undo=j"}, "undo undo=j"},
      {{"--dry", "/b/", "Z", "5"}, "pass -n [/b/][Z][5]"},
      {{"--jour", "j", "/b/", "Z", "5"}, "pass journal=j [/b/][Z][5]"},
      // The undo previewed, in either order.
      {{"--dry-run", "--undo", "j"}, "undo -n undo=j"},
      {{"--undo", "j", "-n"}, "undo -n undo=j"},
      // A single dash is an argument but for -n and -h; so is "--" and what is not a letter.
      {{"/b/", "Z", "-5"}, "pass [/b/][Z][-5]"},
      {{"/b/", "Z", "-32768"}, "pass [/b/][Z][-32768]"},
      {{"-board/", "Z", "5"}, "pass [-board/][Z][5]"},
      {{"/b/", "Z", "--5"}, "pass [/b/][Z][--5]"},
      {{"-", "Z", "5"}, "pass [-][Z][5]"},
      {{"-cx", "Z", "5"}, "pass [-cx][Z][5]"},
      {{"-nc", "Z", "5"}, "pass [-nc][Z][5]"},
      {{"/b/", "-c", "5"}, "pass [/b/][-c][5]"},
      {{"", "Z", "5"}, "pass [][Z][5]"},
      // "--" ends the options.
      {{"--", "--dry-run", "Z", "5"}, "pass [--dry-run][Z][5]"},
      {{"-n", "--", "-n", "Z", "5"}, "pass -n [-n][Z][5]"},
      {{"--", "-c"}, "config [-c]"},
      // --help and --version win over everything else, refusals too; the first one counts.
      {{"/b/", "Z", "5", "--help"}, "help"},
      {{"-h", "--dryrun"}, "help"},
      {{"--he"}, "help"},
      {{"--journal", "j", "--undo", "k", "--version"}, "version"},
      {{"--version", "--help"}, "version"},
      {{"--", "--help"}, "pass [--help]"},
      // Refused.
      {{"--dryrun", "/b/", "Z", "5"},
       "refused: unknown option --dryrun (talquil --help lists the options)"},
      {{"--c"}, "refused: unknown option --c (talquil --help lists the options)"},
      {{"--d\033]2;x\007"},
       "refused: unknown option --d\\033]2;x\\a (talquil --help lists the options)"},
      {{"--dry-run=yes"}, "refused: --dry-run takes no value (talquil --help lists the options)"},
      {{"/b/", "Z", "5", "--journal"},
       "refused: --journal needs the name of its file: --journal FILE"},
      {{"--undo"}, "refused: --undo needs the name of its file: --undo FILE"},
      {{"--undo="}, "refused: --undo needs the name of its file: --undo FILE"},
      {{"--journal", "", "/b/", "Z", "5"},
       "refused: --journal needs the name of its file: --journal FILE"},
      {{"--journal", "--dry-run", "/b/", "Z", "5"},
       "refused: --journal needs the name of its file: --journal FILE"},
      {{"--journal", "-n", "/b/", "Z", "5"},
       "refused: --journal needs the name of its file: --journal FILE"},
      {{"--undo", "--", "j"}, "refused: --undo needs the name of its file: --undo FILE"},
      {{"--journal", "a", "--journal", "b"}, "refused: --journal is given twice"},
      {{"--undo", "a", "--undo=b"}, "refused: --undo is given twice"},
      {{"--journal", "j", "-n", "/b/", "Z", "5"},
       "refused: --journal and --dry-run do not go together: a preview writes nothing"},
      {{"--journal", "j", "--undo", "k"},
       "refused: --journal and --undo do not go together: an undo keeps no journal"},
      {{"--journal", "j", "-c"}, "refused: the configuration mode (-c) takes no options"},
      {{"-n", "-C"}, "refused: the configuration mode (-C) takes no options"},
      {{"-c", "--undo", "j"}, "refused: the configuration mode (-c) takes no options"},
      // Past POINTS, where every word is ignored, a word meant as an option is refused: a
      // dash and a letter, or three dashes. -c and -C, the first three words, and what
      // follows "--" stay as they were.
      {{"/b/", "Z", "5", "-dry-run"},
       "refused: unknown option -dry-run: a long option starts with two dashes: --dry-run "
       "(talquil --help lists the options)"},
      {{"/b/", "Z", "5", "---dry-run"},
       "refused: unknown option ---dry-run: a long option starts with two dashes: --dry-run "
       "(talquil --help lists the options)"},
      {{"/b/", "Z", "5", "-jour=j"},
       "refused: unknown option -jour=j: a long option starts with two dashes: --journal "
       "(talquil --help lists the options)"},
      {{"/b/", "Z", "5", "---"},
       "refused: unknown option ---: a long option starts with two dashes (talquil --help "
       "lists the options)"},
      {{"/b/", "Z", "5", "-nn"},
       "refused: unknown option -nn: a single dash takes one letter, -n or -h (talquil --help "
       "lists the options)"},
      {{"/b/", "Z", "5", "-nh"},
       "refused: unknown option -nh: a single dash takes one letter, -n or -h (talquil --help "
       "lists the options)"},
      {{"/b/", "Z", "5", "-N"},
       "refused: unknown option -N: a single dash takes one letter, -n or -h (talquil --help "
       "lists the options)"},
      {{"/b/", "Z", "5", "extra", "-cx"},
       "refused: unknown option -cx: a single dash takes one letter, -n or -h (talquil --help "
       "lists the options)"},
      {{"-n", "/b/", "Z", "5", "-board/"},
       "refused: unknown option -board/: a single dash takes one letter, -n or -h (talquil "
       "--help lists the options)"},
      // After an empty first argument the settings file gives all three, and every other
      // word is ignored, as past POINTS.
      {{"", "-dry-run"},
       "refused: unknown option -dry-run: a long option starts with two dashes: --dry-run "
       "(talquil --help lists the options)"},
      {{"", "Z", "-nh"},
       "refused: unknown option -nh: a single dash takes one letter, -n or -h (talquil --help "
       "lists the options)"},
      {{"", "-c", "-5"}, "pass [][-c][-5]"},
      {{"/b/", "Z", "5", "-nn", "--help"}, "help"},
      {{"/b/", "Z", "5", "-c"}, "pass [/b/][Z][5][-c]"},
      {{"/b/", "Z", "5", "-C", "-5", "-./", "--5", "-"}, "pass [/b/][Z][5][-C][-5][-./][--5][-]"},
      {{"-c", "x", "y", "-C"}, "config [-c][x][y][-C]"},
      {{"-cx", "-nn", "-N"}, "pass [-cx][-nn][-N]"},
      {{"-board/", "Z", "-5", "-./"}, "pass [-board/][Z][-5][-./]"},
      {{"---x", "--5", "-"}, "pass [---x][--5][-]"},
      {{"--", "/b/", "Z", "5", "-dry-run"}, "pass [/b/][Z][5][-dry-run]"},
      {{"/b/", "--", "Z", "5", "-nn"}, "pass [/b/][Z][5][-nn]"},
      // Beside --undo FILE nothing: its journal names the user file, the flag and the points.
      {{"--undo", "j", "/srv/bbs/", "Z", "5"},
       "refused: --undo FILE takes no other arguments (/srv/bbs/): its journal names the user "
       "file, the flag and the points"},
      {{"x", "--undo=j"},
       "refused: --undo FILE takes no other arguments (x): its journal names the user file, "
       "the flag and the points"},
      {{"--undo", "j", "--", "-n"},
       "refused: --undo FILE takes no other arguments (-n): its journal names the user file, "
       "the flag and the points"},
      {{"--undo", "j", "-nn"},
       "refused: unknown option -nn: a single dash takes one letter, -n or -h (talquil --help "
       "lists the options)"},
      {{"-dry-run", "--undo", "j"},
       "refused: unknown option -dry-run: a long option starts with two dashes: --dry-run "
       "(talquil --help lists the options)"},
      // A dash that is not ASCII and a letter, wherever it stands: an option pasted from a
      // text that turned its "--" into another dash.
      {{"/b/", "Z", "5", kEmDash + "dry-run"},
       "refused: unknown option " + kEmDash +
           "dry-run: it starts with an em dash (U+2014), not with --; type --dry-run"},
      {{kEnDash + "-journal", "j", "/b/", "Z", "5"},
       "refused: unknown option " + kEnDash +
           "-journal: it starts with an en dash (U+2013), not with --; type --journal"},
      {{kMinusSign + "n", "/b/", "Z", "5"},
       "refused: unknown option " + kMinusSign +
           "n: it starts with a minus sign (U+2212), not with --" + kSeeHelp},
      {{"/b/", "Z", "5", "-" + kHyphen + "x"},
       "refused: unknown option -" + kHyphen + "x: it starts with a hyphen (U+2010), not with --" +
           kSeeHelp},
      {{"--", kHorizontalBar + "board/", "Z", "5"},
       "refused: unknown option " + kHorizontalBar +
           "board/: it starts with a horizontal bar (U+2015), not with --" + kSeeHelp},
      {{"--journal", kNonBreakingHyphen + "n", "/b/", "Z", "5"},
       "refused: unknown option " + kNonBreakingHyphen +
           "n: it starts with a non-breaking hyphen (U+2011), not with --" + kSeeHelp},
      {{"--undo=" + kFigureDash + "old.jnl"},
       "refused: unknown option " + kFigureDash +
           "old.jnl: it starts with a figure dash (U+2012), not with --" + kSeeHelp},
      {{"/b/", "Z", "5", kFullwidthHyphenMinus + kFullwidthHyphenMinus + "dry-run"},
       "refused: unknown option " + kFullwidthHyphenMinus + kFullwidthHyphenMinus +
           "dry-run: it starts with a fullwidth hyphen-minus (U+FF0D), not with --; type "
           "--dry-run"},
      {{kSmallHyphenMinus + kSmallHyphenMinus + "journal", "j", "/b/", "Z", "5"},
       "refused: unknown option " + kSmallHyphenMinus + kSmallHyphenMinus +
           "journal: it starts with a small hyphen-minus (U+FE63), not with --; type --journal"},
      {{"/b/", "Z", "5", "-" + kSmallEmDash + "x"},
       "refused: unknown option -" + kSmallEmDash +
           "x: it starts with a small em dash (U+FE58), not with --" + kSeeHelp},
      {{"/b/", "Z", kEmDash + "5"}, "pass [/b/][Z][" + kEmDash + "5]"},
      {{"/b/", "Z", kFullwidthHyphenMinus + "5"}, "pass [/b/][Z][" + kFullwidthHyphenMinus + "5]"},
      {{kEmDash, "Z", "5"}, "pass [" + kEmDash + "][Z][5]"},
      {{"a" + kEmDash + "b", "Z", "5"}, "pass [a" + kEmDash + "b][Z][5]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAs(c.line), c.read_as) << Words(c.line);
}

}  // namespace
