// The command line's options read wherever they stand, and its refusals.

#include "driver/command_line.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/escaped.h"

namespace driver {
namespace {

enum class Option { kDryRun, kJournal, kUndo, kHelp, kVersion };

struct LongOption {
  std::string_view name;
  Option option;
  bool takes_file;
};

constexpr LongOption kLongOptions[] = {
    {"dry-run", Option::kDryRun, false},  {"journal", Option::kJournal, true},
    {"undo", Option::kUndo, true},        {"help", Option::kHelp, false},
    {"version", Option::kVersion, false},
};

constexpr char kSeeHelp[] = " (talquil --help lists the options)";

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether `argument` is read as an option: "--" and a letter, or -n or -h. Everything else
// (-5, -board/, --5, a lone dash) is an argument.
bool LooksLikeAnOption(std::string_view argument) {
  if (argument == "-n" || argument == "-h") return true;
  return argument.size() > 2 && argument.starts_with("--") && IsLetter(argument[2]);
}

// The long option `name` is, or starts: the one of that exact name, else the only one it
// starts. Nothing for a name no option has or several start.
const LongOption* LongOptionNamed(std::string_view name) {
  const LongOption* found = nullptr;
  for (const LongOption& option : kLongOptions) {
    if (option.name == name) return &option;
    if (!option.name.starts_with(name)) continue;
    if (found != nullptr) return nullptr;
    found = &option;
  }
  return found;
}

std::string Shown(std::string_view text) {
  return console::Escaped(text);
}

// The dashes that are not ASCII which word processors, web pages, keyboards and East Asian
// input methods put where a sysop meant "-" or "--", in UTF-8, with their names.
struct OtherDash {
  std::string_view bytes;
  std::string_view name;
};
constexpr OtherDash kOtherDashes[] = {
    {"\xe2\x80\x90", "a hyphen (U+2010)"},
    {"\xe2\x80\x91", "a non-breaking hyphen (U+2011)"},
    {"\xe2\x80\x92", "a figure dash (U+2012)"},
    {"\xe2\x80\x93", "an en dash (U+2013)"},
    {"\xe2\x80\x94", "an em dash (U+2014)"},
    {"\xe2\x80\x95", "a horizontal bar (U+2015)"},
    {"\xe2\x88\x92", "a minus sign (U+2212)"},
    {"\xef\xb9\x98", "a small em dash (U+FE58)"},
    {"\xef\xb9\xa3", "a small hyphen-minus (U+FE63)"},
    {"\xef\xbc\x8d", "a fullwidth hyphen-minus (U+FF0D)"},
};

// The dash that is not ASCII that `text` starts with, or nothing.
const OtherDash* OtherDashAtStart(std::string_view text) {
  for (const OtherDash& dash : kOtherDashes) {
    if (text.starts_with(dash.bytes)) return &dash;
  }
  return nullptr;
}

// Where `word` starts with a run of dashes, one of them not ASCII, and a letter after it
// (—dry-run, –-journal): the first such dash, and in `rest` what follows the run. Such a word
// was meant as an option and pasted from a text that turned its "--" into another dash.
const OtherDash* PastedDash(std::string_view word, std::string_view& rest) {
  const OtherDash* first = nullptr;
  rest = word;
  for (;;) {
    if (rest.starts_with('-')) {
      rest.remove_prefix(1);
    } else if (const OtherDash* dash = OtherDashAtStart(rest)) {
      if (first == nullptr) first = dash;
      rest.remove_prefix(dash->bytes.size());
    } else {
      break;
    }
  }
  return first != nullptr && !rest.empty() && IsLetter(rest[0]) ? first : nullptr;
}

// Whether `word`, past POINTS where every word is ignored, is a mistyped option: a dash and a
// letter (-dry-run, -nn, -N), or three dashes or more (---dry-run). -c and -C are not: the
// configuration mode's own words stay ignored there as they always were.
bool MistypedOption(std::string_view word) {
  if (word == "-c" || word == "-C") return false;
  return (word.size() >= 2 && word[0] == '-' && IsLetter(word[1])) || word.starts_with("---");
}

// The long option that `rest`, an option's name after its dashes (and before any "="), most
// likely meant, as "--dry-run", or "".
std::string Meant(std::string_view rest) {
  const LongOption* option = LongOptionNamed(rest.substr(0, rest.find('=')));
  return option == nullptr || rest.empty() ? std::string() : "--" + std::string(option->name);
}

// The refusal of a mistyped option (see MistypedOption).
std::string MistypedRefusal(std::string_view word) {
  std::string_view rest = word;
  while (rest.starts_with('-')) rest.remove_prefix(1);
  const std::string meant = Meant(rest);
  std::string what = "unknown option " + Shown(word);
  if (!meant.empty()) {
    what.append(": a long option starts with two dashes: ").append(meant);
  } else if (word.starts_with("---")) {
    what.append(": a long option starts with two dashes");
  } else {
    what.append(": a single dash takes one letter, -n or -h");
  }
  return what.append(kSeeHelp);
}

// The refusal of a word that starts with a pasted dash (see PastedDash), or "" for any other.
std::string PastedDashRefusal(std::string_view word) {
  std::string_view rest;
  const OtherDash* dash = PastedDash(word, rest);
  if (dash == nullptr) return {};
  std::string what = "unknown option " + Shown(word) + ": it starts with ";
  what.append(dash->name).append(", not with --");
  const std::string meant = Meant(rest);
  if (!meant.empty()) return what.append("; type ").append(meant);
  return what.append(kSeeHelp);
}

// What the words of a command line said, for the rules of what goes together.
struct Read {
  const CommandLine& line;
  bool config;                  // the configuration mode's -c or -C comes first
  bool any_option;              // an option was given
  const std::string& mistyped;  // the first word before "--" that looks like a mistyped option
};

// A rule of what goes together: when it is broken, and the refusal that says so.
struct Rule {
  bool (*broken)(const Read& read);
  std::string (*refusal)(const Read& read);
};

// The rules, in the order their refusals are given: the first broken one is told.
constexpr Rule kWhatGoesTogether[] = {
    {[](const Read& r) { return r.line.journal && r.line.dry_run; },
     [](const Read&) -> std::string {
       return "--journal and --dry-run do not go together: a preview writes nothing";
     }},
    {[](const Read& r) { return r.line.journal && r.line.undo; },
     [](const Read&) -> std::string {
       return "--journal and --undo do not go together: an undo keeps no journal";
     }},
    {[](const Read& r) { return r.config && r.any_option; },
     [](const Read& r) {
       return "the configuration mode (" + r.line.arguments[0] + ") takes no options";
     }},
    // The undo's journal names the user file, the flag and the points: a word beside it
    // would be dropped, and one meant as an option (-dry-run) would let the real undo run.
    {[](const Read& r) { return r.line.undo && !r.line.arguments.empty(); },
     [](const Read& r) {
       return !r.mistyped.empty()
                  ? MistypedRefusal(r.mistyped)
                  : "--undo FILE takes no other arguments (" + Shown(r.line.arguments[0]) +
                        "): its journal names the user file, the flag and the points";
     }},
};

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // The first thing wrong, kept while the rest is read: --help and --version win over it.
  std::string wrong;
  const auto refuse = [&wrong](std::string what) {
    if (wrong.empty()) wrong = std::move(what);
  };
  std::optional<Asked> answered;
  bool any_option = false;
  bool options_ended = false;
  // The first word before "--" that looks like a mistyped option, wherever it stands.
  std::string mistyped;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    // A pasted dash is refused wherever it stands, after "--" too and as an option's file:
    // such a word is an option gone wrong, never a name the sysop meant.
    if (std::string pasted = PastedDashRefusal(argument); !pasted.empty()) {
      refuse(std::move(pasted));
    }
    if (options_ended || !LooksLikeAnOption(argument)) {
      if (!options_ended && argument == "--") {
        options_ended = true;
        continue;
      }
      // Past POINTS every word is ignored, so a mistyped option there would let the pass run
      // for real where a preview was asked for; so is every word after an empty first
      // argument, where the settings file gives all three. Before "--": after it, words are
      // taken as they stand.
      if (!options_ended && MistypedOption(argument)) {
        const bool ignored =
            line.arguments.size() >= 3 || (!line.arguments.empty() && line.arguments[0].empty());
        if (ignored) refuse(MistypedRefusal(argument));
        if (mistyped.empty()) mistyped = argument;
      }
      line.arguments.push_back(argument);
      continue;
    }
    any_option = true;
    if (argument == "-n") {
      line.dry_run = true;
      continue;
    }
    if (argument == "-h") {
      if (!answered) answered = Asked::kHelp;
      continue;
    }
    const std::string_view spelled = std::string_view(argument).substr(2);
    const std::size_t equals = spelled.find('=');
    const std::string_view name = spelled.substr(0, equals);
    const LongOption* option = LongOptionNamed(name);
    if (option == nullptr) {
      refuse("unknown option --" + Shown(name) + kSeeHelp);
      continue;
    }
    const std::string full = "--" + std::string(option->name);
    if (!option->takes_file) {
      if (equals != std::string_view::npos) {
        refuse(full + " takes no value" + kSeeHelp);
      } else if (option->option == Option::kDryRun) {
        line.dry_run = true;
      } else if (!answered) {
        answered = option->option == Option::kHelp ? Asked::kHelp : Asked::kVersion;
      }
      continue;
    }
    // The file: after "=", or the next argument, which may not itself be an option: a
    // forgotten file name must not turn the next option into one.
    std::optional<std::string> file;
    if (equals != std::string_view::npos) {
      file = std::string(spelled.substr(equals + 1));
    } else if (at + 1 < arguments.size() && !LooksLikeAnOption(arguments[at + 1]) &&
               arguments[at + 1] != "--") {
      file = arguments[++at];
    }
    if (std::string pasted = file ? PastedDashRefusal(*file) : ""; !pasted.empty()) {
      refuse(std::move(pasted));
    }
    if (!file || file->empty()) {
      std::string what = full;
      what.append(" needs the name of its file: ").append(full).append(" FILE");
      refuse(std::move(what));
      continue;
    }
    std::optional<std::string>& kept =
        option->option == Option::kJournal ? line.journal : line.undo;
    if (kept) {
      refuse(full + " is given twice");
      continue;
    }
    kept = std::move(file);
  }
  if (answered) {
    line.asked = *answered;
    return line;
  }
  const bool config =
      !line.arguments.empty() && (line.arguments[0] == "-c" || line.arguments[0] == "-C");
  const Read read{line, config, any_option, mistyped};
  for (const Rule& rule : kWhatGoesTogether) {
    if (!wrong.empty()) break;
    if (rule.broken(read)) wrong = rule.refusal(read);
  }
  if (!wrong.empty()) {
    line.asked = Asked::kRefused;
    line.refusal = std::move(wrong);
  } else if (line.undo) {
    line.asked = Asked::kUndo;
  } else if (config) {
    line.asked = Asked::kConfig;
  }
  return line;
}

}  // namespace driver
