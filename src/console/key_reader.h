#pragma once
// Keys from a source of typed bytes, for the terminals that get bytes (an ANSI terminal,
// standard input): the bytes go through a KeyDecoder. An Escape waits for its next byte only
// briefly, so that a lone Escape is told from a cursor key; a sequence begun past its Escape
// waits longer for its rest, which a slow link may deliver in pieces. The terminal's answers
// come among the keys, whenever the terminal sends them, and are handed on apart from them.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/terminal.h"

namespace console {

class KeyReader {
 public:
  explicit KeyReader(Charset charset) : keys_(charset) {}

  /// See KeyDecoder::AwaitAnswers.
  void AwaitAnswers() { keys_.AwaitAnswers(); }
  bool AwaitingAnswers() const { return keys_.AwaitingAnswers(); }
  void GiveUpAnswers() { keys_.GiveUpAnswers(); }

  /// The next key; `read_byte(timeout_ms)` gives the next byte or one of host's kByte codes.
  /// An answer of the terminal ends the read as kInterrupted, and TakeAnswer gives it.
  KeyRead Read(int timeout_ms, const std::function<int(int)>& read_byte);
  /// Takes a byte that came while no key was asked for (during a pause): its keys are kept
  /// for Read, in order; an answer it completes is given.
  std::optional<TerminalAnswer> Hear(std::uint8_t b);
  /// The answer that ended the last Read, if any; taken with the call.
  std::optional<TerminalAnswer> TakeAnswer() {
    std::optional<TerminalAnswer> answer = std::move(answer_);
    answer_.reset();
    return answer;
  }
  /// Forgets the keys kept for Read.
  void Discard() { ahead_.clear(); }

  /// The most keys kept from bytes heard meanwhile; later ones are dropped, as nobody asked
  /// for them (a long pass, typed at).
  static constexpr std::size_t kKeptLimit = 4096;

 private:
  // What one byte gave, kept for Read: a key, a dropped character, or both (in that order).
  void KeepFrom(std::optional<Key> key);

  KeyDecoder keys_;
  std::deque<KeyRead> ahead_;  // keys read ahead of being asked for, in order
  std::optional<TerminalAnswer> answer_;
};

}  // namespace console
