// The terminal's answers to the question of its background told from typed keys, and a light
// background told from a dark one.

#include "console/background_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace console {
namespace {

// Feeds whole byte strings to ReadBackgroundReply and compares the three returned fields with the
// row. The attributes answer works as the end mark: a reply is complete once that answer is in
// whole, with or without a colour before it.
TEST(BackgroundReplyTest, TheAnswersAreReadAndTypedKeysKept) {
  const std::string attributes = "\x1b[?62;22c";
  const struct Case {
    const char* what;
    std::string bytes;
    bool complete;
    // Empty means no rgb colour was read, which differs from false, a dark one. The two-digit grey
    // must count as d3 of ff, about 83 percent; taken as d3 of ffff it would be near black.
    std::optional<bool> light;
    // The bytes left in order once the answers are taken out, so "ab", a return and "q" give
    // "ab\rq". An answer cut short does not turn up here.
    std::string typed;
  } cases[] = {
      {"white, ended by ST", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\" + attributes, true, true, ""},
      {"black, ended by BEL", "\x1b]11;rgb:0000/0000/0000\a" + attributes, true, false, ""},
      {"xterm's light grey in two digits", "\x1b]11;rgb:d3/d3/d3\a" + attributes, true, true, ""},
      {"a dark blue", "\x1b]11;rgb:0000/0000/8b8b\a" + attributes, true, false, ""},
      {"pure yellow, light", "\x1b]11;rgb:ff/ff/00\a" + attributes, true, true, ""},
      {"pure blue, dark", "\x1b]11;rgb:00/00/ff\a" + attributes, true, false, ""},
      {"no colour, only the attributes", attributes, true, std::nullopt, ""},
      {"a colour it does not say as rgb", "\x1b]11;#ffffff\a" + attributes, true, std::nullopt, ""},
      {"keys typed before, between and after",
       "ab\x1b]11;rgb:ffff/ffff/ffff\a\r" + attributes + "q", true, true, "ab\rq"},
      {"an Escape key typed", "\x1b" + attributes, true, std::nullopt, "\x1b"},
      {"the colour in, the attributes not yet", "\x1b]11;rgb:ffff/ffff/ffff\a\x1b[?62", false, true,
       ""},
      {"the colour cut short", "\x1b]11;rgb:ff", false, std::nullopt, ""},
      {"nothing", "", false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const BackgroundReply reply = ReadBackgroundReply(c.bytes);
    EXPECT_EQ(reply.complete, c.complete) << c.what;
    EXPECT_EQ(reply.light, c.light) << c.what;
    EXPECT_EQ(reply.typed, c.typed) << c.what;
  }
}

}  // namespace
}  // namespace console
