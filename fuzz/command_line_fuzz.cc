// The command line's reader against the C library's own getopt_long over the same options,
// in-process, on any argument vector. Every difference between them is one of this short
// list, and no other:
//
//  1. A word with a dash that is no option by the reader's rule (-5, -board/, --5, -nh, a
//     lone -c) is an argument, where getopt reads single-letter options into it. The fuzzer
//     hands getopt such a word as a plain argument, and checks the rest.
//  2. -c or -C as the first argument asks for the configuration mode.
//  3. A FILE spelled as an option (--journal -n, --undo --help, --journal --): the reader
//     refuses the line (or answers --help or --version), where getopt takes the word as FILE.
//  4. The refusals getopt lacks: --journal with --dry-run or with --undo; --journal or --undo
//     given twice, or with an empty FILE; -c with any option; any word beside --undo FILE;
//     past POINTS, or after an empty first argument (the settings file then gives all three),
//     and before "--", a dash and a letter (not -c or -C) or three dashes; and, anywhere, a word
//     that starts with dashes one of which is not ASCII, and a letter.
//
// The input is words between NUL bytes; a word of one byte below 0x20 stands for one of the
// words the reader knows best, so that the fuzzer meets them soon.

#include <getopt.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"

namespace {

using driver::Asked;

void Require(bool holds) {
  if (!holds) std::abort();
}

constexpr const char* kKnownWords[] = {"--journal",
                                       "--undo",
                                       "-n",
                                       "--dry-run",
                                       "--",
                                       "-c",
                                       "--help",
                                       "--version",
                                       "-h",
                                       "--jour",
                                       "--d",
                                       "-C",
                                       "--journal=",
                                       "--undo=j",
                                       ("\xe2\x80\x94"
                                        "dry-run"),
                                       "-dry-run",
                                       "---undo",
                                       "-5",
                                       "/b/",
                                       "Z",
                                       "500",
                                       "--dry-run=x",
                                       "--x",
                                       "-",
                                       "--5",
                                       "j.jnl",
                                       "--u",
                                       "-nh",
                                       "--v",
                                       "--h",
                                       "\xe2\x88\x92n",
                                       "x",
                                       ("\xef\xbc\x8d\xef\xbc\x8d"
                                        "journal")};

// The reader's rule of an option word: -n, -h, or two dashes and a letter.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool OptionWord(std::string_view word) {
  return word == "-n" || word == "-h" ||
         (word.size() > 2 && word.starts_with("--") && IsLetter(word[2]));
}

// Whether the long option word `word` (two dashes and a letter, no "=") names --journal or
// --undo: the options' first letters all differ, so a start names at most one.
bool TakesAFile(std::string_view word) {
  const std::string_view name = word.substr(2);
  return std::string_view("journal").starts_with(name) ||
         std::string_view("undo").starts_with(name);
}

// A word that starts with dashes, one of them not ASCII, and then a letter.
bool PastedDash(std::string_view word) {
  static constexpr std::string_view kDashes[] = {
      "\xe2\x80\x90", "\xe2\x80\x91", "\xe2\x80\x92", "\xe2\x80\x93", "\xe2\x80\x94",
      "\xe2\x80\x95", "\xe2\x88\x92", "\xef\xb9\x98", "\xef\xb9\xa3", "\xef\xbc\x8d"};
  bool other = false;
  for (;;) {
    if (word.starts_with('-')) {
      word.remove_prefix(1);
      continue;
    }
    bool found = false;
    for (const std::string_view dash : kDashes) {
      if (word.starts_with(dash)) {
        word.remove_prefix(dash.size());
        other = found = true;
        break;
      }
    }
    if (!found) break;
  }
  return other && !word.empty() && IsLetter(word[0]);
}

// A word past POINTS that was meant as an option.
bool Mistyped(std::string_view word) {
  if (word == "-c" || word == "-C") return false;
  return (word.size() >= 2 && word[0] == '-' && IsLetter(word[1])) || word.starts_with("---");
}

// What getopt_long reads, over the reader's options.
struct GetoptReading {
  bool dry_run = false;
  std::optional<std::string> journal;
  std::optional<std::string> undo;
  int journals = 0;
  int undos = 0;
  std::optional<Asked> answered;
  bool error = false;
  bool any_option = false;
  std::vector<std::string> arguments;
};

GetoptReading Getopt(const std::vector<std::string>& words,
                     const std::vector<bool>& plain_argument) {
  // The words a plain argument by the reader's rule are handed to getopt as a word without a
  // dash, and told apart again by where they are kept.
  std::vector<std::string> handed = words;
  std::map<const char*, std::string> original;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (plain_argument[i]) handed[i] = "a";
  }
  std::vector<char*> argv;
  std::string program = "talquil";
  argv.push_back(program.data());
  for (std::string& word : handed) argv.push_back(word.data());
  for (std::size_t i = 0; i < words.size(); ++i) original[argv[i + 1]] = words[i];
  argv.push_back(nullptr);

  enum { kJournal = 1000, kUndo, kVersion };
  static const option kOptions[] = {
      {"dry-run", no_argument, nullptr, 'n'},
      {"journal", required_argument, nullptr, kJournal},
      {"undo", required_argument, nullptr, kUndo},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  GetoptReading reading;
  optind = 0;  // a fresh start for every vector
  opterr = 0;
  const int argc = static_cast<int>(argv.size() - 1);
  for (int got; (got = getopt_long(argc, argv.data(), ":nh", kOptions, nullptr)) != -1;) {
    reading.any_option = true;
    switch (got) {
      case 'n':
        reading.dry_run = true;
        break;
      case 'h':
        if (!reading.answered) reading.answered = Asked::kHelp;
        break;
      case kVersion:
        if (!reading.answered) reading.answered = Asked::kVersion;
        break;
      case kJournal:
        reading.journal = optarg;
        ++reading.journals;
        break;
      case kUndo:
        reading.undo = optarg;
        ++reading.undos;
        break;
      default:
        reading.error = true;
    }
  }
  for (int i = optind; i < argc; ++i) reading.arguments.push_back(original.at(argv[i]));
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // getopt_long reads options wherever they stand only where POSIXLY_CORRECT is not set.
  unsetenv("POSIXLY_CORRECT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0) {
      word.push_back(static_cast<char>(data[i]));
      continue;
    }
    if (word.size() == 1 && static_cast<unsigned char>(word[0]) < 0x20) {
      word = kKnownWords[static_cast<unsigned char>(word[0]) % std::size(kKnownWords)];
    }
    if (i < size || !word.empty()) words.push_back(word);
    word.clear();
    if (words.size() > 12) break;
  }

  const driver::CommandLine line = driver::ReadCommandLine(words);
  if (line.asked == Asked::kRefused) {
    Require(!line.refusal.empty());
    // One line, with no byte a terminal obeys: characters beyond ASCII stay as UTF-8.
    for (const char c : line.refusal) {
      Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    for (std::size_t at = line.refusal.find('\xc2'); at != std::string::npos;
         at = line.refusal.find('\xc2', at + 1)) {
      const auto next = static_cast<unsigned char>(line.refusal[at + 1]);
      Require(next < 0x80 || next > 0x9F);  // a C1 control
    }
  }

  // The reader's words as it sorts them: which are plain arguments (difference 1), where a
  // FILE is spelled as an option (difference 3), and what the refusals of difference 4 look
  // at.
  std::vector<bool> plain_argument(words.size(), false);
  bool file_spelled_as_option = false;
  bool mistyped_past_points = false;
  bool pasted = false;
  std::size_t arguments_before = 0;
  bool first_empty = false;
  bool ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    pasted = pasted || PastedDash(w);
    if (ended) continue;
    if (w == "--") {
      ended = true;
      continue;
    }
    if (!OptionWord(w)) {
      plain_argument[i] = w.size() > 1 && w[0] == '-';
      if (Mistyped(w) && (arguments_before >= 3 || first_empty)) mistyped_past_points = true;
      if (arguments_before == 0) first_empty = w.empty();
      ++arguments_before;
      continue;
    }
    if (const std::size_t equals = w.find('=');
        w.starts_with("--") && equals != std::string::npos) {
      if (TakesAFile(w.substr(0, equals))) pasted = pasted || PastedDash(w.substr(equals + 1));
    } else if (w.starts_with("--") && TakesAFile(w) && i + 1 < words.size()) {
      const std::string& file = words[i + 1];
      if (OptionWord(file) || file == "--") {
        file_spelled_as_option = true;
      } else {
        pasted = pasted || PastedDash(file);
        ++i;  // the FILE, whatever it holds
      }
    }
  }
  const GetoptReading got = Getopt(words, plain_argument);

  if (file_spelled_as_option) {
    Require(line.asked == Asked::kRefused || line.asked == Asked::kHelp ||
            line.asked == Asked::kVersion);
    return 0;
  }
  if (got.answered) {
    Require(line.asked == *got.answered);
    return 0;
  }
  if (got.error) {
    Require(line.asked == Asked::kRefused);
    return 0;
  }
  const bool config =
      !got.arguments.empty() && (got.arguments[0] == "-c" || got.arguments[0] == "-C");
  const bool refused = (got.journal && got.dry_run) || (got.journal && got.undo) ||
                       got.journals > 1 || got.undos > 1 || (got.journal && got.journal->empty()) ||
                       (got.undo && got.undo->empty()) || (config && got.any_option) ||
                       (got.undo && !got.arguments.empty()) || mistyped_past_points || pasted;
  if (refused) {
    Require(line.asked == Asked::kRefused);
    return 0;
  }
  Require(line.asked == (got.undo ? Asked::kUndo : config ? Asked::kConfig : Asked::kPass));
  Require(line.dry_run == got.dry_run);
  Require(line.journal == got.journal);
  Require(line.undo == got.undo);
  Require(line.arguments == got.arguments);
  return 0;
}
