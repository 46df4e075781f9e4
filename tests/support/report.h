#pragma once
// The run-time error report as the program writes it on standard output.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace testing_support {

/// Whether `out` is exactly one report for `code`: "Runtime error CCC at UUUU:LLLL." and CR LF.
inline testing::AssertionResult IsReport(const std::string& out, int code) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", code);
  if (std::regex_match(out, std::regex(std::string(prefix) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"))) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "not the report for " << code << ": \"" << out << "\"";
}

/// Whether the told line `line` ("talquil: ...") is the last thing a program sent to its
/// terminal, and the only told line it sent: on a terminal told lines come once the terminal
/// has been given back, below the screen. `raw` is every byte the terminal got, whose line
/// discipline ends each line with CR LF.
inline testing::AssertionResult ToldLast(const std::string& raw, const std::string& line) {
  const std::string sent = line + "\r\n";
  if (raw.ends_with(sent) && raw.find("talquil: ") == raw.size() - sent.size()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "not told last, alone: \"" << line << "\"; the terminal got "
         << "\"" << raw.substr(raw.size() > 300 ? raw.size() - 300 : 0) << "\"";
}

}  // namespace testing_support
