// The PC character set both ways: what the program shows for each byte, and what byte each
// typed character becomes; and the ASCII look-alikes for terminals that are not Unicode.

#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"
#include "support/pc_glyphs.h"
#include "support/utf8.h"

namespace console {
namespace {

using testing_support::kPcGlyphs;
using testing_support::Utf8;

TEST(Cp437Test, EveryByteHasItsGlyph) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(Cp437Glyph(byte), kPcGlyphs[static_cast<std::size_t>(b)]) << "byte " << b;
    // AppendGlyph adds to the end of the string, so each byte needs an empty one of its own.
    std::string sent;
    AppendGlyph(byte, Charset::kUtf8, sent);
    EXPECT_EQ(sent, Utf8(kPcGlyphs[static_cast<std::size_t>(b)])) << "byte " << b;
  }
}

TEST(Cp437Test, EveryTypedGlyphAbove127BecomesItsByte) {
  for (int b = 0x80; b < 256; ++b) {
    // A new decoder for each glyph, so that bytes left from one sequence cannot change how the
    // next is read.
    KeyDecoder decoder;
    std::optional<Key> key;
    for (const char c : Utf8(kPcGlyphs[static_cast<std::size_t>(b)])) {
      // Each Feed overwrites the last result, so only what the final byte of the sequence yields
      // is checked: for Ç, sent as C3 87, that is the answer to 87.
      key = decoder.Feed(static_cast<std::uint8_t>(c));
    }
    // Stops the test here, since reading an empty optional below would be undefined.
    ASSERT_TRUE(key.has_value()) << "byte " << b;
    EXPECT_EQ(*key, b) << "byte " << b;
  }
}

TEST(Cp437Test, AsciiLookAlikes) {
  struct Case {
    int byte;
    char shown;
  } cases[] = {
      {0x00, ' '}, {0x01, '?'}, {0x1B, '?'}, {'A', 'A'},  {'~', '~'},  {0x7F, '?'},
      {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x8E, 'A'}, {0x9A, 'U'}, {0xA4, 'n'},
      {0x91, '?'}, {0xB0, '?'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'},
      {0xBE, '+'}, {0xC5, '+'}, {0xDA, '+'}, {0xDB, '?'}, {0xE1, '?'}, {0xFF, ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsciiLookAlike(static_cast<std::uint8_t>(c.byte)), c.shown) << "byte " << c.byte;
  }
  for (int b = 0; b < 256; ++b) {
    for (const Charset charset : {Charset::kAscii, Charset::kLatin1}) {
      std::string sent;
      AppendGlyph(static_cast<std::uint8_t>(b), charset, sent);
      ASSERT_EQ(sent.size(), 1u) << b;
      // A byte of 0x80 or more fails in either case: where char is signed it is negative and fails
      // here, where unsigned it fails the next check.
      EXPECT_GE(sent[0], ' ') << "printable ASCII only: byte " << b;
      EXPECT_LT(sent[0], 0x7F) << "printable ASCII only: byte " << b;
    }
  }
}

TEST(Cp437Test, TypedBytesInOtherCharsets) {
  struct Case {
    Charset charset;
    std::uint8_t typed;
    // Empty means that the byte must yield no key; two empty optionals compare equal.
    std::optional<Key> key;
  } cases[] = {
      {Charset::kLatin1, 0xDC, 0x9A},          // Ü
      {Charset::kLatin1, 0xE9, 0x82},          // é
      {Charset::kLatin1, 0xA0, 0xFF},          // the no-break space
      {Charset::kLatin1, 0x9B, std::nullopt},  // a C1 control, no key
      {Charset::kLatin1, 0xFE, std::nullopt},  // þ: no PC glyph
      {Charset::kAscii, 0xDC, std::nullopt},  {Charset::kAscii, 'q', 'q'},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(c.charset);
    // The cast makes a failure print the number, as a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(decoder.Feed(c.typed), c.key) << static_cast<int>(c.typed);
  }
}

}  // namespace
}  // namespace console
