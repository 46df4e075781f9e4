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

}  // namespace testing_support
