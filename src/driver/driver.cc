// The program's entry: the console started, the banner, the mode chosen, the settings settled.

#include "driver/driver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/escaped.h"
#include "console/told.h"
#include "driver/command_line.h"
#include "driver/config_mode.h"
#include "driver/parse_number.h"
#include "driver/screens.h"
#include "driver/settings.h"
#include "driver/settings_file.h"
#include "ending/ending.h"
#include "host/codes.h"
#include "host/file.h"
#include "host/paths.h"
#include "host/process.h"
#include "userfile/grant_points.h"
#include "userfile/pass_rule.h"
#include "userfile/preview.h"
#include "userfile/undo.h"

namespace driver {

namespace {

// What `talquil --help` prints: plain lines, for a sysop at a shell.
constexpr std::string_view kHelpLines[] = {
    "Usage: talquil DATAPATH FLAG POINTS   grant POINTS file points to every user with flag FLAG",
    "       talquil                        the same, with the settings from tallyq.cfg here",
    "       talquil -c                     configuration mode (also -C): asks for the settings",
    "                                      and writes tallyq.cfg in the current directory",
    "       talquil --dry-run ...          (or -n) shows what the pass would change, one line",
    "                                      for each user with the flag; nothing is written",
    "       talquil --journal FILE ...     the pass keeps a journal in FILE, a new file, of",
    "                                      each balance it changes",
    "       talquil --undo FILE            puts back the balances of the pass that kept the",
    "                                      journal FILE, where the board has not changed them",
    "       talquil --dry-run --undo FILE  shows what the undo would put back; nothing is written",
    "       talquil --help                 (or -h) this text; talquil --version: the version",
    "",
    "Options may stand before, between or after DATAPATH FLAG POINTS; -- ends them, so that",
    "what follows is taken as it stands. --journal=FILE and --undo=FILE are the same as",
    "--journal FILE and --undo FILE. -5 is a number of points, not an option. A word meant",
    "as an option is refused, never dropped: -dry-run, -nn or ---dry-run after POINTS, any",
    "word beside --undo FILE, and anywhere a word that starts with a pasted dash (an en or",
    "em dash, which a word processor makes of --): type -- instead.",
    "With --journal FILE, a FILE there already is refused, never overwritten. On a terminal",
    "the journal's line (talquil --undo FILE takes the pass back) is told at the end, and at",
    "a failure or a break after the first record.",
    "",
    "DATAPATH is the start of the user file's name, given with its final separator:",
    "/srv/board/data/ names /srv/board/data/user.lst. FLAG is one letter, A to Z. POINTS is a",
    "whole number from -32768 to 32767, decimal or $ and hexadecimal.",
    "",
    "Exit status: 0 done (also after the usage or not-a-number screen); 2 file not found;",
    "3 path not found; 4 too many open files; 5 access denied (also a read-only user file or a",
    "device); 6 standard output could not be written; 8 not enough memory; 25 the user file is",
    "a pipe or a terminal; 33 a record held locked for more than 10 s; 87 the command line was",
    "refused (an unknown option or a word meant as one, an option without its file, options",
    "that do not go together), nothing touched; 100 the user file ends in a partial record;",
    "101 a write cut short, the record put back as it was; 102 or 103 a fault of the program",
    "itself (please report it); 162 another failure; 255 a break, or the answers ended;",
    "141 or 109 a preview or this text whose reader went away (| head, a pager quit early),",
    "ended quietly as ls | head is: by SIGPIPE (the shell shows 141), on Windows with 109.",
    "With --journal: 80 the journal file exists already. With --undo: 1 some balances were",
    "left as they were, the board had changed them since; 5 the journal is not one to obey",
    "(another account could have written it, or it names no user file); 33 the pass that",
    "keeps the journal is still running; 106 the journal is damaged. With 5, 33 and 106",
    "nothing was put back. An undo whose reader goes away still puts every balance back,",
    "and its status is the undo's.",
    "",
    "The manual: man talquil",
};

// Writes `text` on standard output, for a sysop at a shell, without taking the screen, and
// gives the exit status: 0, or the code of a write that failed (a full disk, a closed
// standard output), which is told on standard error.
int AnsweredPlainly(const std::string& text) {
  const host::IoResult written = host::WriteStandardOutput(text);
  if (written.ok()) return 0;
  // A reader that went away (`talquil --help | head -1`) is no failure: the run ends quietly.
  if (host::OutputReaderGone()) return host::kReaderGoneStatus;
  // As coreutils do: a sysop's `talquil --help >file` on a full disk must not pass for done.
  std::string reason = written.SystemWords();
  if (reason.empty()) reason = "a write stored fewer bytes than given";
  host::WriteStandardError(console::ToldLine("standard output: " + reason) +
                           std::string(host::kPlainLineEnd));
  return written.code();
}

std::string HelpText() {
  std::string text;
  for (const std::string_view line : kHelpLines) text.append(line).append(host::kPlainLineEnd);
  return text;
}

// Why the settings file did not open (`refused`), and where it was looked for: cron's current
// folder is the home folder unless the job changes it.
std::string WhyNoSettingsFile(host::IoResult refused) {
  const std::string reason = refused.SystemWords();
  const host::FileFacts facts = host::InspectFile(kSettingsFileName);
  const std::string folder = console::Escaped(host::FullPath("."));
  std::string what = std::string(kSettingsFileName) + ": ";
  if (!facts.exists) return what + "not found in " + folder + " (the current folder)";
  what.append(facts.directory  ? "a folder, not a settings file"
              : reason.empty() ? "cannot be opened"
                               : reason);
  return what + " (in " + folder + ", the current folder)";
}

std::string WhyTooFewArguments(std::size_t given) {
  const std::string give = "give DATAPATH FLAG POINTS, or none to use tallyq.cfg";
  if (given >= 3) return "POINTS, the third argument, is empty: " + give;
  return std::to_string(given) + (given == 1 ? " argument" : " arguments") + " given: " + give;
}

// Whether the pass that `line` asks for would come to make its journal, and a file of that
// name is there already: its arguments name a user file there to be rewritten and points that
// are a number. Such a pass is refused at once, before the screen is taken. Any other pass runs
// its own course (the settings file, a wrong data path, the usage or not-a-number screen), and
// the journal's making refuses it where it comes to that.
bool JournalInTheWay(const CommandLine& line) {
  if (line.asked != Asked::kPass || !line.journal) return false;
  const std::vector<std::string>& arguments = line.arguments;
  if (arguments.size() < 3 || arguments[0].empty() || arguments[2].empty()) return false;
  const ParsedNumber number = ParseNumber(arguments[2]);
  if (number.code != 0 || !FitsPoints(number.value)) return false;
  const host::FileFacts users = host::InspectFile(userfile::UserFileName(arguments[0]));
  if (!users.regular || !users.writable || users.marked_read_only) return false;
  return host::InspectFile(*line.journal).exists;
}

// The pass's request, settled from the arguments or the settings file; or none, and the exit
// status of the screen that said why (the usage, a points text that is no number).
struct Settled {
  std::optional<userfile::PassRequest> request;
  int status = 0;
};

Settled SettledRequest(const std::vector<std::string>& arguments) {
  // Argument n counts from 1; a missing one is the empty text.
  auto argument = [&arguments](std::size_t n) {
    return n <= arguments.size() ? arguments[n - 1] : std::string();
  };
  const std::string first = argument(1);

  // Where the settings come from, decided once: the settings file when the first argument is
  // empty and the file opens, else the arguments, which must then be complete.
  ConfigLines lines;
  // Why the settings file did not open, where it was tried.
  host::IoResult refused = host::kOk;
  if (first.empty()) refused = ReadSettingsFile(lines);
  const bool use_config_file = first.empty() && refused.ok();
  if (!use_config_file) {
    if (argument(3).empty()) {
      const int status = UsageScreen();
      // The screen says that the settings file was not found, also where it was not looked
      // for: the told line says which it was.
      console::Tell(first.empty() ? WhyNoSettingsFile(refused)
                                  : WhyTooFewArguments(arguments.size()));
      return {std::nullopt, status};
    }
    lines = {first, argument(2), argument(3)};
  }

  Settings s;
  s.points_text = lines[kPointsLine];
  s.data_path = lines[kPathLine];
  const ParsedNumber number = ParseNumber(s.points_text);
  // A number that does not fit a balance is refused like one that is no number, rather than
  // being cut to 16 bits and granted as some other amount.
  if (number.code != 0 || !FitsPoints(number.value)) {
    return {std::nullopt, NotANumberScreen(s.points_text)};
  }
  s.points = static_cast<std::int16_t>(number.value);
  s.flag_text = CutToText(lines[kFlagLine]);
  return {userfile::PassRequest{s.data_path, s.flag_text, s.points, {}}, 0};
}

}  // namespace

int RunProgram(const std::vector<std::string>& all_arguments) {
  const CommandLine line = ReadCommandLine(all_arguments);
  switch (line.asked) {
    case Asked::kHelp:
      return AnsweredPlainly(HelpText());
    case Asked::kVersion:
      return AnsweredPlainly(
          std::string("talquil " TALLYQUILL_VERSION).append(host::kPlainLineEnd));
    case Asked::kRefused:
      // Before the screen is taken and before any file is opened: the shell's text stays.
      host::WriteStandardError(console::ToldLine(line.refusal) + std::string(host::kPlainLineEnd));
      return kRefusedCommandLine;
    case Asked::kConfig:
    case Asked::kUndo:
    case Asked::kPass:
      break;
  }
  if (JournalInTheWay(line)) {
    // The shell's text stays, and so does the journal there: no screen, no file touched.
    host::WriteStandardError(console::ToldLine(console::Escaped(*line.journal) + ": " +
                                               userfile::JournalThereAlready(*line.journal)) +
                             std::string(host::kPlainLineEnd));
    return host::kFileExists;
  }
  // A preview and an undo write plain lines only: they take no screen. Nor does the
  // configuration mode whose answers come piped, as from a set-up script run at the sysop's
  // terminal: they are read from the pipe, as they are without a terminal, not waited for at
  // the keyboard.
  const bool plain = line.dry_run || line.undo ||
                     (line.asked == Asked::kConfig && !host::StandardInputIsATerminal());
  // No screen can be had: the report for "not enough memory", with the terminal given back.
  ending::CheckIo(plain ? console::StartPlainConsole() : console::StartConsole(),
                  ending::Unit::kConsole);
  if (line.undo) {
    host::HostFile users;
    return userfile::UndoPass(*line.undo, users, line.dry_run);
  }
  ShowBanner();
  if (line.asked == Asked::kConfig) return RunConfigMode();
  Settled settled = SettledRequest(line.arguments);
  if (!settled.request) return settled.status;
  userfile::PassRequest& request = *settled.request;
  request.journal = line.journal.value_or(std::string());
  host::HostFile users;
  if (line.dry_run) return userfile::PreviewPoints(request, users);
  return userfile::GrantPoints(request, users);
}

void RunToTheEnd(const std::function<int()>& body) {
  host::Ending how;
  try {
    how.status = body();
  } catch (...) {
    // Whatever escaped, the terminal is given back as at every ending.
    how = ending::EndingOfTheException();
  }
  ending::EndWith(how);
}

}  // namespace driver
