#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_reader.h"
#include "host/process.h"

namespace console {
namespace {

struct Decoded {
  std::vector<Key> keys;
  bool dropped = false;  // a typed character was dropped on the way
};

// Feeds `bytes`; a '\xff' stands for "nothing more came in time".
Decoded Decode(const std::string& bytes) {
  KeyDecoder decoder;
  Decoded decoded;
  for (const char c : bytes) {
    const std::optional<Key> key =
        c == '\xff' ? decoder.TimedOut() : decoder.Feed(static_cast<std::uint8_t>(c));
    if (key) decoded.keys.push_back(*key);
    if (decoder.TakeDropped()) decoded.dropped = true;
  }
  return decoded;
}

TEST(KeyDecoderTest, TurnsTerminalBytesIntoKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
    bool dropped = false;  // a character the PC character set cannot hold, or a broken one
  } cases[] = {
      {"plain characters", "aZ9 ", {'a', 'Z', '9', ' '}},
      {"Enter as CR", "\r", {13}},
      {"Enter as LF", "\n", {13}},
      {"CR LF is one Enter", "\r\n", {13}},
      {"two Enters", "\r\r", {13, 13}},
      {"LF LF is two Enters", "\n\n", {13, 13}},
      {"Backspace as DEL", "\x7f", {8}},
      {"Backspace as BS", "\b", {8}},
      {"control keys pass", "\x01\x04\x06\x13\x1a", {1, 4, 6, 19, 26}},
      {"lone Escape", "\x1b\xff", {27}},
      {"arrow key ignored whole", "\x1b[Aa", {'a'}},
      {"application arrow ignored", "\x1bOBb", {'b'}},
      {"function key F5 ignored", "\x1b[15~c", {'c'}},
      {"F1 as SS3 ignored", "\x1bOPd", {'d'}},
      {"Delete key ignored", "\x1b[3~", {}},
      {"Alt chord ignored", "\x1bxe", {'e'}},
      {"UTF-8 e acute is 0x82", "\xc3\xa9", {0x82}},
      {"UTF-8 box drawing", "\xe2\x95\x90", {0xCD}},
      {"UTF-8 house is 127", "\xe2\x8c\x82", {0x7F}},
      {"no such glyph: euro sign",
       "\xe2\x82\xac"
       "f",
       {'f'},
       true},
      {"four-byte character ignored", "\xf0\x9f\x98\x80g", {'g'}, true},
      {"broken character dropped",
       "\xc3"
       "A",
       {'A'},
       true},
      {"stray continuation byte", "\x80h", {'h'}, true},
      {"character cut short by the time limit", "\xe2\x82\xff", {}, true},
      {"timeout without a pending Escape",
       "\xff"
       "i",
       {'i'}},
  };
  for (const Case& c : cases) {
    const Decoded decoded = Decode(c.bytes);
    EXPECT_EQ(decoded.keys, c.keys) << c.what;
    EXPECT_EQ(decoded.dropped, c.dropped) << c.what;
  }
}

TEST(KeyDecoderTest, PendingWhileASequenceIsStarted) {
  KeyDecoder d;
  EXPECT_FALSE(d.Pending());
  d.Feed(0x1B);
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.WaitMs(), 50) << "a lone Escape acts at once";
  d.Feed('[');
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.WaitMs(), 1000) << "a begun sequence waits for its rest";
  d.Feed('1');
  EXPECT_EQ(d.WaitMs(), 1000);
  d.Feed('~');
  EXPECT_FALSE(d.Pending());
  d.Feed(0x1B);
  d.Feed('O');
  EXPECT_EQ(d.WaitMs(), 1000);
  d.Feed('P');
  EXPECT_FALSE(d.Pending());
  d.Feed(0xC3);
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.WaitMs(), 50);
}

// What a KeyReader hands out for bytes that arrive with no pause between them, until they run
// out: each read's status, and the key where there is one.
std::vector<std::string> ReadAll(const std::string& bytes) {
  KeyReader reader(Charset::kUtf8);
  std::size_t at = 0;
  const auto next = [&](int) {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : host::kByteEnded;
  };
  std::vector<std::string> got;
  for (int i = 0; i < 10; ++i) {
    const KeyRead read = reader.Read(1000, next);
    if (read.status == KeyStatus::kEnded) break;
    got.push_back(read.status == KeyStatus::kDropped ? "dropped"
                  : read.status == KeyStatus::kKey   ? "key " + std::to_string(read.key)
                                                     : "other");
  }
  return got;
}

// A byte that breaks a started character is told as a dropped character, and is then a key of
// its own: a stray byte must not swallow the next typed character.
TEST(KeyReaderTest, TheByteThatBreaksACharacterIsKept) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> reads;
  } cases[] = {
      {"a lone lead byte, then A",
       "\xc3"
       "A",
       {"dropped", "key 65"}},
      {"two bytes of a three-byte character, then A",
       "\xe2\x82"
       "A",
       {"dropped", "key 65"}},
      {"a lone lead byte, then Enter", "\xc3\r", {"dropped", "key 13"}},
      {"a whole character", "\xc3\xa9", {"key 130"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.reads) << c.what;
}

}  // namespace
}  // namespace console
