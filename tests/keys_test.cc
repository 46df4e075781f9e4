#include "console/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/key_reader.h"
#include "console/terminal.h"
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

// Bytes as a terminal sends them over time: each piece at its time, in milliseconds.
struct Piece {
  int at_ms;
  std::string bytes;
};

// What a KeyReader made of them: the keys in order, the answers it handed on, the typed
// characters it dropped, and how the reading ended (the input ended, or a break).
struct Heard {
  std::vector<Key> keys;
  std::vector<std::string> answers;  // "background COLOUR" or "attributes"
  int dropped = 0;
  std::string end;  // "ended" or "broken"
};

// Reads `pieces` through a KeyReader whose waits run on a clock of the test's own, as the real
// waits run on the system's: a wait for a byte that comes later than it lasts times out, and
// the clock moves on by the wait. After the last piece the input ends, or a break comes.
Heard ReadTimed(const std::vector<Piece>& pieces, bool awaiting_answers = true,
                Charset charset = Charset::kUtf8, bool then_break = false) {
  KeyReader reader(charset);
  if (awaiting_answers) reader.AwaitAnswers();
  int now_ms = 0;
  std::size_t piece = 0;
  std::size_t at = 0;
  const auto next = [&](int timeout_ms) -> int {
    if (piece < pieces.size() && at == pieces[piece].bytes.size()) {
      ++piece;
      at = 0;
    }
    if (piece == pieces.size()) return then_break ? host::kByteBroken : host::kByteEnded;
    if (at == 0) {
      const int arrives = pieces[piece].at_ms;
      if (timeout_ms >= 0 && arrives > now_ms + timeout_ms) {
        now_ms += timeout_ms;
        return host::kByteTimedOut;
      }
      now_ms = std::max(now_ms, arrives);
    }
    return static_cast<unsigned char>(pieces[piece].bytes[at++]);
  };
  Heard heard;
  for (;;) {
    const KeyRead read = reader.Read(-1, next);
    if (read.status == KeyStatus::kKey) {
      heard.keys.push_back(read.key);
    } else if (read.status == KeyStatus::kInterrupted) {
      const std::optional<TerminalAnswer> answer = reader.TakeAnswer();
      if (!answer) {
        heard.answers.push_back("an interruption without an answer");
      } else if (answer->kind == TerminalAnswer::Kind::kBackground) {
        heard.answers.push_back("background " + answer->colour);
      } else {
        heard.answers.push_back("attributes");
      }
    } else if (read.status == KeyStatus::kDropped) {
      ++heard.dropped;
    } else {
      heard.end = read.status == KeyStatus::kEnded ? "ended" : "broken";
      return heard;
    }
  }
}

// Each byte of `bytes` a piece of its own, `gap_ms` apart from `from_ms` on.
std::vector<Piece> OneByOne(const std::string& bytes, int from_ms, int gap_ms) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    pieces.push_back({from_ms + static_cast<int>(i) * gap_ms, bytes.substr(i, 1)});
  }
  return pieces;
}

std::vector<Piece> Then(std::vector<Piece> pieces, const std::vector<Piece>& more) {
  pieces.insert(pieces.end(), more.begin(), more.end());
  return pieces;
}

// The terminal's string controls and its device attributes, in each character set where it
// may send them, and what each hands on.
struct Control {
  const char* what;
  Charset charset;
  std::string start;  // the introducer and the text, up to the end
  std::string end;
  std::vector<std::string> answers;
};

std::vector<Control> Controls() {
  const std::string white = "11;rgb:ffff/ffff/ffff";
  const std::vector<std::string> background = {"background rgb:ffff/ffff/ffff"};
  const std::vector<std::string> attributes = {"attributes"};
  const Charset utf8 = Charset::kUtf8;
  const Charset latin1 = Charset::kLatin1;
  return {
      {"OSC 11 to ST", utf8, "\x1b]" + white, "\x1b\\", background},
      {"OSC 11 to BEL",
       utf8,
       "\x1b]11;rgb:0000/0000/0000",
       "\a",
       {"background rgb:0000/0000/0000"}},
      {"OSC 10 to BEL", utf8, "\x1b]10;rgb:ffff/ffff/ffff", "\a", {}},
      {"DCS to ST", utf8, "\x1bP1$r0m", "\x1b\\", {}},
      {"DCS to BEL", utf8, "\x1bP>|xterm(390)", "\a", {}},
      {"APC to ST", utf8, "\x1b_Gi=31;OK", "\x1b\\", {}},
      {"PM to ST", utf8, "\x1b^a private message", "\x1b\\", {}},
      {"SOS to BEL", utf8, "\x1bXa string", "\a", {}},
      {"device attributes", utf8, "\x1b[?62;22", "c", attributes},
      {"OSC 11 in UTF-8's C1 form", utf8, "\xc2\x9d" + white, "\xc2\x9c", background},
      {"DCS in UTF-8's C1 form",
       utf8,
       "\xc2\x90"
       "1$r0m",
       "\xc2\x9c",
       {}},
      {"SOS in UTF-8's C1 form, ended by ST",
       utf8,
       "\xc2\x98"
       "text",
       "\x1b\\",
       {}},
      {"device attributes after UTF-8's C1 CSI", utf8, "\xc2\x9b?62;22", "c", attributes},
      {"OSC 11 in Latin-1's C1 form", latin1, "\x9d" + white, "\x9c", background},
      {"APC in Latin-1's C1 form", latin1, "\x9fGi=1;OK", "\x9c", {}},
      {"PM in Latin-1's C1 form, ended by BEL", latin1, "\x9etext", "\a", {}},
      {"device attributes after Latin-1's C1 CSI", latin1, "\x9b?62;22", "c", attributes},
      {"OSC 11 to ST in Latin-1", latin1, "\x1b]" + white, "\x1b\\", background},
  };
}

// However it comes, whole or one byte at a time over a slow link, between typed keys or cut
// short, an answer of the terminal is never a key, and the keys typed around it come out in
// order.
TEST(KeyReaderTest, TheTerminalsAnswersAreNeverKeys) {
  const std::string over_4_kib(5000, '1');
  for (const Control& c : Controls()) {
    const std::string whole = c.start + c.end;
    const std::vector<Key> around = {'a', 'b'};
    struct Way {
      const char* how;
      std::vector<Piece> pieces;
      std::vector<Key> keys;
      std::vector<std::string> answers;
      std::string end = "ended";
      bool then_break = false;
    } ways[] = {
        {"whole", {{0, whole}}, {}, c.answers},
        {"one byte every 60 ms", OneByOne(whole, 0, 60), {}, c.answers},
        {"between two typed keys", {{0, "a"}, {200, whole}, {400, "b"}}, around, c.answers},
        {"right between two typed keys", {{0, "a" + whole + "b"}}, around, c.answers},
        {"one byte every 60 ms between two typed keys",
         Then(Then({{0, "a"}}, OneByOne(whole, 100, 60)), {{2000, "b"}}), around, c.answers},
        {"cut short by the end of input", {{0, "a"}, {100, c.start}}, {'a'}, {}},
        {"cut short by a break", {{0, "a"}, {100, c.start}}, {'a'}, {}, "broken", true},
        {"over 4 KiB",
         {{0, "a"}, {100, c.start + over_4_kib + c.end}, {200, "b"}},
         around,
         // Of an answer that long only the device attributes are still told.
         c.answers == std::vector<std::string>{"attributes"} ? c.answers
                                                             : std::vector<std::string>{}},
        {"never ended, typed at after a while",
         {{0, "a"}, {100, c.start + over_4_kib}, {2500, "b"}},
         around,
         {}},
    };
    for (const Way& w : ways) {
      const Heard heard = ReadTimed(w.pieces, true, c.charset, w.then_break);
      EXPECT_EQ(heard.keys, w.keys) << c.what << ", " << w.how;
      EXPECT_EQ(heard.answers, w.answers) << c.what << ", " << w.how;
      EXPECT_EQ(heard.end, w.end) << c.what << ", " << w.how;
      EXPECT_EQ(heard.dropped, 0) << c.what << ", " << w.how << ": no typed character";
    }
  }
}

// Keys typed before, between and after the answers stay keys, in order; so does an Escape key
// that an answer follows at once, and a sequence an answer cuts short is dropped.
TEST(KeyReaderTest, KeysAroundTheAnswersStayKeysInOrder) {
  const std::string colour = "\x1b]11;rgb:ffff/ffff/ffff\a";
  const std::string attributes = "\x1b[?62;22c";
  const std::vector<std::string> both = {"background rgb:ffff/ffff/ffff", "attributes"};
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<Key> keys;
    std::vector<std::string> answers;
  } cases[] = {
      {"before, between and after",
       {{0, "ab" + colour + "\r" + attributes + "q"}},
       {'a', 'b', 13, 'q'},
       both},
      {"an Escape key, then the answers", {{0, "\x1b" + colour + attributes}}, {27}, both},
      {"an Escape key, the answers 300 ms later",
       {{0, "x\x1b"}, {300, colour + attributes}},
       {'x', 27},
       both},
      {"an Escape key, typing 300 ms later", {{0, "x\x1b"}, {300, "C:"}}, {'x', 27, 'C', ':'}, {}},
      {"an Escape key, the answers split 300 ms after its Escape",
       {{0, "x\x1b"}, {300, colour.substr(1) + attributes}},
       {'x'},
       both},
      {"a cursor key cut short by the answers",
       {{0, "\x1b[1" + colour + attributes + "z"}},
       {'z'},
       both},
      {"an OSC cut short by an Escape that begins the answers",
       {{0, "\x1b]2;a title\x1b" + colour + attributes + "z"}},
       {'z'},
       both},
      {"an OSC cut short by the attributes",
       {{0, "\x1b]11;rgb:ff" + attributes + "z"}},
       {'z'},
       {"attributes"}},
      {"an OSC cancelled", {{0, "\x1b]11;rgb:ffff/ffff/ffff\x18z"}}, {'z'}, {}},
      {"a DCS cancelled by SUB", {{0, "\x1bP>|xterm\x1az"}}, {'z'}, {}},
      {"a CR, the answers, then its LF", {{0, "\r" + colour + attributes + "\n"}}, {13}, both},
      {"a CR, a DCS, then its LF", {{0, "\r\x1bP>|xterm(390)\x1b\\\n"}}, {13}, {}},
      {"a CR, a cursor key, then an LF", {{0, "\r\x1b[A\n"}}, {13, 13}, {}},
      {"typed keys while the answers trickle in",
       Then(Then({{0, "C:"}}, OneByOne(colour, 100, 60)), {{2000, "\\X\r"}}),
       {'C', ':', '\\', 'X', 13},
       {"background rgb:ffff/ffff/ffff"}},
  };
  for (const Case& c : cases) {
    const Heard heard = ReadTimed(c.pieces);
    EXPECT_EQ(heard.keys, c.keys) << c.what;
    EXPECT_EQ(heard.answers, c.answers) << c.what;
    EXPECT_EQ(heard.dropped, 0) << c.what;
  }
}

// Once the answers are in, nothing more is owed: an Escape acts at once again, and an Alt
// chord that looks like the start of a string control (Alt-X sends ESC X) swallows none of
// the typing after it. Until then a started sequence waits long, for a slow link's pieces.
TEST(KeyReaderTest, OnceTheAnswersAreInAnEscapeActsAtOnceAgain) {
  KeyDecoder d;
  d.AwaitAnswers();
  d.Feed(0x1B);
  EXPECT_EQ(d.WaitMs(), 1000) << "it may begin an answer";
  EXPECT_EQ(d.TimedOut(), kKeyEscape);
  for (const char b : std::string("\x1b[?62;22c")) d.Feed(static_cast<std::uint8_t>(b));
  EXPECT_FALSE(d.AwaitingAnswers());
  d.Feed(0x1B);
  EXPECT_EQ(d.WaitMs(), 50) << "a lone Escape acts at once";
  const std::vector<Key> typed = {'C', ':'};
  for (const char* chord : {"\x1bX", "\x1bP", "\x1b_", "\x1b^", "\x1b]"}) {
    const Heard heard = ReadTimed({{0, chord}, {150, "C"}, {300, ":"}}, false);
    EXPECT_EQ(heard.keys, typed) << "Alt chord " << chord + 1;
  }
  // In the ASCII of LANG=C the bytes above 127 are typed characters it cannot hold, no C1.
  const Heard ascii = ReadTimed({{0,
                                  "\x9d"
                                  "a"}},
                                false, Charset::kAscii);
  EXPECT_EQ(ascii.keys, std::vector<Key>{'a'});
  EXPECT_EQ(ascii.dropped, 1);
}

// A background answer that comes once the answers are given up, split by a slow link past its
// "11;", is still the terminal's: no chord typed spells that far, so its rest is waited for as
// a begun sequence's is, and none of it is typed into the answer in hand. A bare Alt-] chord
// still gives the keys after it at once.
TEST(KeyReaderTest, ALateBackgroundAnswerSplitByASlowLinkIsNeverTyped) {
  const std::vector<Key> typed = {'C', ':'};
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<std::string> answers;
  } cases[] = {
      {"split in its colour",
       {{0, "C"}, {100, "\x1b]11;rgb:ffff/ff"}, {400, "ff/ffff\x1b\\"}, {600, ":"}},
       {"background rgb:ffff/ffff/ffff"}},
      {"split right after 11;",
       {{0, "C"}, {100, "\x1b]11;"}, {400, "rgb:0000/0000/0000\x07"}, {600, ":"}},
       {"background rgb:0000/0000/0000"}},
      {"split before its terminator, the attributes after",
       {{0, "C"}, {100, "\x1b]11;rgb:ffff/ffff/ffff"}, {400, "\x1b\\\x1b[?62;22c"}, {600, ":"}},
       {"background rgb:ffff/ffff/ffff", "attributes"}},
  };
  for (const Case& c : cases) {
    const Heard heard = ReadTimed(c.pieces, false);
    EXPECT_EQ(heard.keys, typed) << c.what;
    EXPECT_EQ(heard.answers, c.answers) << c.what;
  }
  EXPECT_EQ(ReadTimed({{0, "\x1b]"}, {150, "C"}, {300, ":"}}, false).keys, typed) << "Alt-]";
}

}  // namespace
}  // namespace console
