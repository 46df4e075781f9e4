#pragma once
// What the tests look for again and again: the banner row as the operator sees it, the
// configuration mode's prompts and messages, the flag the made-up boards use, and a screen row
// without its trailing blanks.

#include <cstdio>
#include <string>

namespace testing_support {

/// Row 1 of every run.
inline const std::string kBanner = "         Tallyquill!  v1.2  - file points for flagged users";

/// The configuration mode's title, its three prompts and the messages of failed answers.
inline const std::string kTitle = "                      Configuration Mode!";
inline const std::string kPathPrompt = "Enter the path to the data files. e.g. C:\\QRX\\DATA\\ : ";
inline const std::string kFlagPrompt = "Enter the FLAG (Do not enter number(s)!) : ";
inline const std::string kPointsPrompt = "Enter the # of filepoints : ";
inline const std::string kPathMessage = "Invalid Format! Please enter like C:\\QRX\\DATA\\";
inline const std::string kFlagMessage = "Invalid Format! Please enter ONE CHARACTER (A-Z) : ";
inline const std::string kPointsMessage = "Invalid Format! Please enter a NUMBER up to 32000";

/// Flag Z, the last of the 26 letter flags.
constexpr int kZ = 26;

/// The whole settings file the configuration mode writes for these three answers: each line
/// ended by CR LF, then the legend for a person who opens it.
inline std::string SettingsFileText(const std::string& path, const std::string& flag,
                                    const std::string& points) {
  return path + "\r\n" + flag + "\r\n" + points +
         "\r\n---------------\r\nLine 1 = Path to data\r\nLine 2 = Flag\r\nLine 3 = File "
         "Points\r\n";
}

/// The head of a journal a pass of flag Z and 500 points kept for `user_file`, started at a
/// fixed moment: what a test puts before the record lines it means to try.
inline std::string JournalHeader(const std::string& user_file) {
  return "talquil journal 1\nuser file " + user_file +
         "\nflag Z\npoints 500\nstarted 2026-12-25T17:40:00Z\n";
}

/// A preview's or an undo's line of a balance, for a name of ASCII alone: the record's number
/// in 7 columns, the name in 35, the balance now and after in 6 each.
inline std::string BalanceRow(long long record, const std::string& name, int now, int after) {
  char row[128];
  std::snprintf(row, sizeof row, "%7lld  %-35s  %6d -> %6d", record, name.c_str(), now, after);
  return row;
}

/// The row of the columns' names above those lines.
inline const std::string kBalanceColumns =
    " record  name                                    now     after";

/// The last line of `text`, without its line end.
inline std::string LastLine(std::string text) {
  if (text.ends_with('\n')) text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

/// `text` without its trailing blanks.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace testing_support
