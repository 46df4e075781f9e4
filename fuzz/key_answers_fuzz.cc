// The key reader over any typed bytes with the terminal's answers among them (OSC 11 with its
// colour, DCS, APC, the device attributes; ended by BEL or ST, in 7-bit, Latin-1 and UTF-8
// forms), an answer coming wherever the typed keys before it are whole, as a terminal sends
// one. Whatever the pieces the bytes come in (some heard while no key is asked for, during a
// pause, the rest read as keys are asked for), the same keys come out, in order, and the same
// answers; and no byte of an answer ever comes out as a key: the keys are those of the typed
// bytes alone.
//
// The input: a byte for the character set and whether answers are owed, a byte for the
// pieces; then typed bytes, where 0xFF and the byte after it stand for an answer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/key_reader.h"
#include "console/keys.h"
#include "console/terminal.h"
#include "host/process.h"

namespace {

using console::KeyRead;
using console::KeyReader;
using console::KeyStatus;
using console::TerminalAnswer;

void Require(bool holds) {
  if (!holds) std::abort();
}

// What came out of the reader: each key and dropped character in order, and each answer.
struct Heard {
  std::vector<int> keys;             // a key, or -1 for a dropped character
  std::vector<std::string> answers;  // "background COLOUR" or "attributes"
  friend bool operator==(const Heard&, const Heard&) = default;
};

void Note(const std::optional<TerminalAnswer>& answer, Heard& heard) {
  if (!answer) return;
  heard.answers.push_back(answer->kind == TerminalAnswer::Kind::kBackground
                              ? "background " + answer->colour
                              : "attributes");
}

// The bytes through a reader, a piece at a time: where `heard[i]` holds, byte i comes while no
// key is asked for; the rest are read as keys are asked for.
Heard Through(console::Charset charset, bool owed, const std::string& bytes,
              const std::vector<bool>& heard_at) {
  KeyReader reader(charset);
  if (owed) reader.AwaitAnswers();
  Heard heard;
  std::size_t at = 0;
  const auto next = [&](int) {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : host::kByteEnded;
  };
  for (;;) {
    while (at < bytes.size() && heard_at[at]) {
      Note(reader.Hear(static_cast<std::uint8_t>(bytes[at++])), heard);
    }
    const KeyRead read = reader.Read(-1, next);
    if (read.status == KeyStatus::kEnded) break;
    if (read.status == KeyStatus::kKey) {
      Require(read.key >= 0 && read.key <= 255);
      heard.keys.push_back(read.key);
    } else if (read.status == KeyStatus::kDropped) {
      heard.keys.push_back(-1);
    } else {
      Require(read.status == KeyStatus::kInterrupted);
      const std::optional<TerminalAnswer> answer = reader.TakeAnswer();
      Require(answer.has_value());
      Note(answer, heard);
    }
  }
  return heard;
}

// The answer `which` stands for, with `hex` in its colour or its text, in a form the character
// set can carry; and what it is heard as, if anything.
struct Answer {
  std::string bytes;
  std::optional<std::string> heard_as;
};
Answer AnswerOf(std::uint8_t which, console::Charset charset) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string colour =
      std::string("rgb:") + kHex[which >> 4] + kHex[which & 15] + "/" + kHex[which & 15] + "0/ff";
  switch (which % 9) {
    case 0:
      return {"\x1b]11;" + colour + "\a", "background " + colour};
    case 1:
      return {"\x1b]11;" + colour + "\x1b\\", "background " + colour};
    case 2:
      return {"\x1bP>|xterm(" + std::to_string(which) + ")\x1b\\", std::nullopt};
    case 3:
      return {"\x1b[?62;" + std::to_string(which) + "c", "attributes"};
    case 4:
      return {"\x1b[?1;2c", "attributes"};
    case 5:
      return {"\x1b_" + colour + "\x1b\\", std::nullopt};
    case 6:
      return {"\x1b]2;" + colour + "\a", std::nullopt};
    case 7:
      if (charset == console::Charset::kUtf8) {
        return {
            "\xc2\x9d"
            "11;" +
                colour + "\xc2\x9c",
            "background " + colour};
      }
      if (charset == console::Charset::kLatin1) {
        return {
            "\x9d"
            "11;" +
                colour + "\x9c",
            "background " + colour};
      }
      return {"\x1b]11;" + colour + "\a", "background " + colour};
    default:
      if (charset == console::Charset::kLatin1) return {"\x9b?64;1c", "attributes"};
      return {"\x1b[?64;1c", "attributes"};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto charset = static_cast<console::Charset>(data[0] % 3);
  const bool owed = (data[0] & 4) != 0;

  // The typed bytes alone, and with the answers among them where the typed keys before them
  // are whole.
  std::string typed;
  std::string with_answers;
  std::vector<std::string> answered;
  console::KeyDecoder alone(charset);
  for (std::size_t i = 2; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size) {
      const std::uint8_t which = data[++i];
      if (alone.Pending()) continue;
      const Answer answer = AnswerOf(which, charset);
      with_answers += answer.bytes;
      if (answer.heard_as) answered.push_back(*answer.heard_as);
      continue;
    }
    typed += static_cast<char>(data[i]);
    with_answers += static_cast<char>(data[i]);
    (void)alone.Feed(data[i]);
    (void)alone.TakeAnswer();
  }

  std::vector<bool> pieces(with_answers.size(), false);
  std::uint32_t state = data[1] | 0x100U;
  bool heard = false;
  for (std::size_t at = 0; at < pieces.size(); ++at) {
    state = state * 1103515245U + 12345U;
    if ((state >> 16) % (data[1] % 8 + 2) == 0) heard = !heard;
    pieces[at] = heard;
  }

  const Heard read = Through(charset, owed, with_answers, std::vector<bool>(pieces.size(), false));
  Require(Through(charset, owed, with_answers, pieces) == read);
  Require(Through(charset, owed, with_answers, std::vector<bool>(pieces.size(), true)) == read);

  // No byte of an answer is a key, and each answer is heard, beside those the typed bytes
  // themselves spelled.
  const Heard typed_alone = Through(charset, owed, typed, std::vector<bool>(typed.size(), false));
  Require(read.keys == typed_alone.keys);
  Require(read.answers.size() == typed_alone.answers.size() + answered.size());
  return 0;
}
