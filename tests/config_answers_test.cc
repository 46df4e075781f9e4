/*
 * Checks the configuration mode's three answer tests as plain functions on strings, with no
 * terminal or settings file: each table row pairs a function pointer with an answer and the
 * verdict expected, and one loop runs them.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/config_mode.h"
#include "host/file.h"
#include "host/paths.h"

namespace driver {
namespace {

// A path with a colon and a backslash passes in either order, while "C:" and "DATA\" each lack
// one. Points pass at both ends, -32768 and 32000, and fail one step beyond; blanks may lead but
// not trail.
TEST(ConfigAnswersTest, EachQuestionsTest) {
  struct Case {
    bool (*passes)(const std::string&);
    std::string answer;
    bool ok;
  } cases[] = {
      {PathAnswerPasses, "C:\\QRX\\DATA\\", true},
      {PathAnswerPasses, ":\\", true},
      {PathAnswerPasses, "\\x:", true},
      {PathAnswerPasses, "C:", false},
      {PathAnswerPasses, "DATA\\", false},
      {PathAnswerPasses, "", false},
      {PathAnswerPasses, "WRONG", false},
      // An absolute path of the system's own passes where the system's paths look so.
      {PathAnswerPasses, "/srv/board/data/", host::kPosixPaths},
      {PathAnswerPasses, "srv/board/data/", false},
      {FlagAnswerPasses, "", true},
      {FlagAnswerPasses, "Z", true},
      {FlagAnswerPasses, "z", true},
      {FlagAnswerPasses, "7", true},
      {FlagAnswerPasses, " ", true},
      {FlagAnswerPasses, "AB", false},
      {FlagAnswerPasses, "WRONG", false},
      {PointsAnswerPasses, "32000", true},
      {PointsAnswerPasses, "-5", true},
      {PointsAnswerPasses, "  12", true},
      {PointsAnswerPasses, "-32768", true},
      {PointsAnswerPasses, "$10", true},
      {PointsAnswerPasses, "32001", false},
      {PointsAnswerPasses, "40000", false},
      {PointsAnswerPasses, "-32769", false},
      {PointsAnswerPasses, "12a", false},
      {PointsAnswerPasses, "12 ", false},
      {PointsAnswerPasses, "", false},
      {PointsAnswerPasses, "WRONG", false},
  };
  // A failed row does not stop the later ones, and the quotes make an empty or blank answer
  // visible in the message.
  for (const Case& c : cases) EXPECT_EQ(c.passes(c.answer), c.ok) << '"' << c.answer << '"';
}

}  // namespace
}  // namespace driver
