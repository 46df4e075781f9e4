#pragma once
// The command line read once, as a sysop's other tools read theirs: the options wherever they
// stand among DATAPATH FLAG POINTS, "--" ending them, "--opt=value" beside "--opt value", an
// unknown option or a contradiction refused before anything is touched. The options:
//
//   --dry-run, -n      a preview: nothing is written
//   --journal FILE     the pass keeps a journal in FILE (also --journal=FILE)
//   --undo FILE        the pass that kept the journal FILE taken back (also --undo=FILE)
//   --help, -h         the help text; wins over everything else on the line
//   --version          the version; wins over everything else on the line
//
// A long option may be shortened to any start that no other one shares (--dry, --jour). A
// single dash stays an argument unless it is -n or -h (-5 and -32768 are points, -board/ is a
// data path); -c or -C as the first argument that is not an option asks for the configuration
// mode, as it always has.
//
// Words that would be dropped although the sysop meant them are refused, since the pass would
// then run for real where a preview was asked for: past POINTS, where every other word is
// ignored, and after an empty first argument, where the settings file gives all three, a dash
// and a letter (-dry-run, -nn, -N; -c and -C stay ignored there) or three dashes or more
// (---dry-run), before "--" only; any word beside --undo FILE, whose journal
// names what DATAPATH FLAG POINTS would; and, wherever it stands, a word that starts with a
// dash that is not ASCII followed by a letter (—dry-run, as a word processor turns "--" into
// an em dash), which is never a name a sysop meant.

#include <optional>
#include <string>
#include <vector>

namespace driver {

/// The exit status of a command line refused: DOS's "invalid parameter".
constexpr int kRefusedCommandLine = 87;

/// What a command line asks for.
enum class Asked {
  kHelp,     // --help or -h
  kVersion,  // --version
  kRefused,  // nothing: the line is wrong, `refusal` says how
  kConfig,   // -c or -C: the configuration mode
  kUndo,     // --undo FILE, previewed with --dry-run
  kPass,     // the pass from the arguments or the settings file, previewed with --dry-run
};

struct CommandLine {
  Asked asked = Asked::kPass;
  bool dry_run = false;
  std::optional<std::string> journal;
  std::optional<std::string> undo;
  /// The arguments that are not options, in order.
  std::vector<std::string> arguments;
  /// For kRefused: what was wrong, one line of printable text (outside bytes escaped).
  std::string refusal;
};

/// Reads `arguments` (the program's name left out).
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

}  // namespace driver
