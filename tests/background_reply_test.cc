// A light background told from a dark one: by the colour the terminal says, and by what the
// environment says where no question is asked.

#include "console/background_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace console {
namespace {

TEST(BackgroundReplyTest, ALightColourIsToldFromADarkOne) {
  const struct Case {
    const char* what;
    std::string colour;
    std::optional<bool> light;
  } cases[] = {
      {"white", "rgb:ffff/ffff/ffff", true},
      {"black", "rgb:0000/0000/0000", false},
      {"xterm's light grey in two digits", "rgb:d3/d3/d3", true},
      {"a dark blue", "rgb:0000/0000/8b8b", false},
      {"pure yellow, light", "rgb:ff/ff/00", true},
      {"pure blue, dark", "rgb:00/00/ff", false},
      {"one digit each", "rgb:f/f/f", true},
      {"a colour it does not say as rgb", "#ffffff", std::nullopt},
      {"five digits", "rgb:fffff/ffff/ffff", std::nullopt},
      {"a component that is no hex", "rgb:ffff/gggg/ffff", std::nullopt},
      {"two components", "rgb:ffff/ffff", std::nullopt},
      {"an empty component", "rgb:ffff//ffff", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LightBackground(c.colour), c.light) << c.what;
}

// COLORFGBG settles it with no question; so does the Linux console, which is dark. Anything
// else, or a COLORFGBG that says no colour, leaves it to the terminal's answer.
TEST(BackgroundReplyTest, TheEnvironmentSettlesItWhereItSaysSo) {
  const struct Case {
    const char* colorfgbg;
    const char* term;
    std::optional<bool> light;
  } cases[] = {
      {"15;0", "xterm", false},
      {"0;15", "xterm", true},
      {"0;default;15", "rxvt", true},
      {"15;default;0", "rxvt", false},
      {"0;7", "xterm", true},
      {"7;8", "xterm", false},
      {"0;9", "xterm", true},
      {"15;6", "xterm", false},
      {"default;default", "xterm", std::nullopt},
      {"15;16", "xterm", std::nullopt},
      {"15;", "xterm", std::nullopt},
      {"15", "xterm", std::nullopt},
      {"15;0x", "xterm", std::nullopt},
      {"15;-1", "xterm", std::nullopt},
      {nullptr, "xterm", std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "linux", false},
      {nullptr, "linux-16color", false},
      {"", "linux", false},
      {"0;15", "linux", true},
      {nullptr, "xterm-256color", std::nullopt},
      {nullptr, "screen.linux", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KnownBackground(c.colorfgbg, c.term), c.light)
        << (c.colorfgbg ? c.colorfgbg : "(unset)") << " " << (c.term ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace console
