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
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (options_ended || !LooksLikeAnOption(argument)) {
      if (!options_ended && argument == "--") {
        options_ended = true;
        continue;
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
  if (wrong.empty() && line.journal && line.dry_run) {
    wrong = "--journal and --dry-run do not go together: a preview writes nothing";
  }
  if (wrong.empty() && line.journal && line.undo) {
    wrong = "--journal and --undo do not go together: an undo keeps no journal";
  }
  if (wrong.empty() && config && any_option) {
    wrong = "the configuration mode (" + line.arguments[0] + ") takes no options";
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
