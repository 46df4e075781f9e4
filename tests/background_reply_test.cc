// A light background told from a dark one, by the colour the terminal says.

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

}  // namespace
}  // namespace console
