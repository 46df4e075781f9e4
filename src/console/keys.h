#pragma once
// Turns the bytes a terminal sends for typed keys into the keys the line editor knows:
// typed characters (UTF-8, or Latin-1) to PC character-set bytes, escape sequences to nothing, and
// a lone Escape (nothing follows it in time) to the Escape key. Pure: the caller supplies the
// timing.

#include <cstdint>
#include <optional>

#include "console/cp437.h"

namespace console {

/// Keys are the bytes 0-255 of the PC character set and control keys.
using Key = int;
constexpr Key kKeyBackspace = 8;
constexpr Key kKeyEnter = 13;
constexpr Key kKeyEscape = 27;

class KeyDecoder {
 public:
  /// Typed characters above ASCII arrive in `charset`.
  explicit KeyDecoder(Charset charset = Charset::kUtf8) : charset_(charset) {}

  /// How long an Escape waits for a byte that makes it the start of a sequence: a lone Escape
  /// is the key that erases the line, and must act at once.
  static constexpr int kEscapeWaitMs = 50;
  /// How long the rest of a sequence begun past its Escape (ESC [, ESC O) is waited for: over a
  /// slow or jittery link a function key's bytes may come in pieces, and a tail taken for typed
  /// characters would land in the answer.
  static constexpr int kSequenceRestWaitMs = 1000;
  /// How long a UTF-8 character waits for its next byte.
  static constexpr int kCharacterWaitMs = 50;

  /// Takes the next byte from the terminal; gives a key when one is complete.
  std::optional<Key> Feed(std::uint8_t b);
  /// No byte came within WaitMs: gives the Escape key if a lone Escape was pending.
  std::optional<Key> TimedOut();
  /// True while a sequence is started, so the next byte is awaited for a while only.
  bool Pending() const { return state_ != State::kGround; }
  /// How long the next byte of a started sequence is awaited before the sequence counts as
  /// complete (see TimedOut).
  int WaitMs() const {
    return state_ == State::kEscape ? kEscapeWaitMs
           : state_ == State::kUtf8 ? kCharacterWaitMs
                                    : kSequenceRestWaitMs;
  }
  /// True when a typed character was dropped since the last call, because the PC character set
  /// cannot hold it or it came broken; the note is taken with the call.
  bool TakeDropped() {
    const bool dropped = dropped_;
    dropped_ = false;
    return dropped;
  }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8 };
  // The escape sequences' state machine: a byte after ESC, ESC [ or ESC O.
  void InSequence(std::uint8_t b);
  // A byte after a UTF-8 lead byte: gives the character once whole. False when `b` is no
  // continuation byte: the character is broken, and `b` starts afresh.
  bool InCharacter(std::uint8_t b, std::optional<Key>& key);
  // A byte that starts something: a key of its own, an escape sequence or a character.
  std::optional<Key> Starting(std::uint8_t b, bool after_cr);
  // A byte above ASCII that starts a character, by the rule of the terminal's character set.
  std::optional<Key> BeyondAscii(std::uint8_t b);

  Charset charset_;
  State state_ = State::kGround;
  bool after_cr_ = false;
  bool dropped_ = false;
  char32_t code_point_ = 0;
  int continuation_left_ = 0;
};

}  // namespace console
