/*
 * Checks how the line editor turns keys into a line of text, and which edits it reports on the
 * way. Keys are built as vectors of codes and joined with `+`, then `Type` begins a line, feeds
 * them one by one and takes the text at the finishing edit. What was entered earlier outlives
 * `Begin`, so whether a test shares one editor between lines or makes a new one decides what
 * Ctrl-D and Ctrl-F can bring back.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

constexpr Key kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlF = 6, kTab = 9, kCtrlS = 19, kCtrlZ = 26;

std::vector<Key> Chars(const std::string& s) {
  std::vector<Key> keys;
  // Through an unsigned byte, because where `char` is signed a byte above 127 would turn negative
  // first.
  for (const char c : s) keys.push_back(static_cast<std::uint8_t>(c));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Feeds keys until an Enter and gives the line.
std::string Type(LineEditor& editor, const std::vector<Key>& keys) {
  editor.Begin();
  for (const Key k : keys) {
    for (const Edit& e : editor.Feed(k)) {
      if (e.kind == Edit::Kind::kFinish) return editor.line();
    }
  }
  // Not fatal: the test goes on and compares the unfinished line too.
  ADD_FAILURE() << "no Enter";
  return editor.line();
}

TEST(LineEditorTest, EditingKeys) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string line;
  } cases[] = {
      {"plain", Chars("abc") + std::vector<Key>{13}, "abc"},
      {"empty line", {13}, ""},
      {"backspace", Chars("abc") + std::vector<Key>{8, 13}, "ab"},
      {"Ctrl-S erases too", Chars("abc") + std::vector<Key>{kCtrlS, kCtrlS, 13}, "a"},
      {"backspace on empty", std::vector<Key>{8, 8} + Chars("x") + std::vector<Key>{13}, "x"},
      {"Escape erases all", Chars("abc") + std::vector<Key>{27} + Chars("d") + std::vector<Key>{13},
       "d"},
      {"Ctrl-A erases all", Chars("abc") + std::vector<Key>{kCtrlA, 13}, ""},
      {"Ctrl-D re-enters an erased character", Chars("abc") + std::vector<Key>{8, 8, kCtrlD, 13},
       "ab"},
      {"Ctrl-F re-enters all erased", Chars("abc") + std::vector<Key>{kCtrlA, kCtrlF, 13}, "abc"},
      {"Ctrl-D past what was entered does nothing", Chars("ab") + std::vector<Key>{kCtrlD, 13},
       "ab"},
      {"ignored keys", Chars("a") + std::vector<Key>{kCtrlC, kTab, kCtrlZ, 0, 31, 13}, "a"},
      {"bytes above 127 are characters", std::vector<Key>{0x82, 0xFF, 127, 13}, "\x82\xff\x7f"},
  };
  for (const Case& c : cases) {
    // A new editor for each case, or the line before would serve as template: "ab" with Ctrl-D
    // right after a case that entered "abc" would give "abc".
    LineEditor editor;
    EXPECT_EQ(Type(editor, c.keys), c.line) << c.what;
  }
}

// A line holds at most 126 characters; one typed past them is ignored, and the line says it
// was cut, until the next line begins.
TEST(LineEditorTest, AtMost126Characters) {
  struct Case {
    std::size_t typed;
    std::string line;
    bool cut;
  } cases[] = {
      {125, std::string(125, 'q'), false},
      {126, std::string(126, 'q'), false},
      {127, std::string(126, 'q'), true},
      {300, std::string(126, 'q'), true},
  };
  LineEditor editor;
  for (const Case& c : cases) {
    EXPECT_EQ(Type(editor, Chars(std::string(c.typed, 'q')) + std::vector<Key>{13}), c.line)
        << c.typed;
    EXPECT_EQ(editor.cut(), c.cut) << c.typed;
  }
  // Erasing one makes room for one more.
  const std::string typed(130, 'q');
  // Of the 130 typed, 126 are held; the backspace leaves 125, "r" takes the last place and "s" is
  // ignored.
  EXPECT_EQ(Type(editor, Chars(typed) + std::vector<Key>{8} + Chars("rs") + std::vector<Key>{13}),
            std::string(125, 'q') + "r");
}

// Re-entry goes by position: after "j", Ctrl-F copies from the second character on. Finishing the
// short "he" does not shorten the template, so the "llo" of "hello" is still there for "jello".
TEST(LineEditorTest, CtrlDAndCtrlFTakeThePreviousLineAsTemplate) {
  LineEditor editor;
  EXPECT_EQ(Type(editor, Chars("hello") + std::vector<Key>{13}), "hello");
  EXPECT_EQ(Type(editor, std::vector<Key>{kCtrlD, kCtrlD, 13}), "he");
  EXPECT_EQ(Type(editor, Chars("j") + std::vector<Key>{kCtrlF, 13}), "jello");
  // A longer line erased back still leaves its characters to re-enter.
  EXPECT_EQ(Type(editor, Chars("jellyfish") + std::vector<Key>{kCtrlA} + Chars("sm") +
                             std::vector<Key>{kCtrlF, 13}),
            "smllyfish");
}

TEST(LineEditorTest, EchoEdits) {
  LineEditor editor;
  editor.Begin();
  std::vector<Edit> all;
  for (const Key k : std::vector<Key>{'a', 'b', 8, kCtrlF, 27, 13}) {
    for (const Edit& e : editor.Feed(k)) all.push_back(e);
  }
  using K = Edit::Kind;
  // Ctrl-F reports an append for the "b" it brings back, and Escape one erase for each of the two
  // characters then on the line, so an echo can follow edit by edit.
  const std::vector<Edit> want = {{K::kAppend, 'a'}, {K::kAppend, 'b'}, {K::kErase},
                                  {K::kAppend, 'b'}, {K::kErase},       {K::kErase},
                                  {K::kFinish}};
  EXPECT_EQ(all, want);
}

}  // namespace
}  // namespace console
