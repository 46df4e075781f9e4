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

  /// How long a started sequence may wait for its next byte before it counts as complete.
  static constexpr int kSequenceWaitMs = 50;

  /// Takes the next byte from the terminal; gives a key when one is complete.
  std::optional<Key> Feed(std::uint8_t b);
  /// No byte came within kSequenceWaitMs: gives the Escape key if a lone Escape was pending.
  std::optional<Key> TimedOut();
  /// True while a sequence is started, so the next byte must be awaited only briefly.
  bool Pending() const { return state_ != State::kGround; }
  /// True when a typed character was dropped since the last call, because the PC character set
  /// cannot hold it or it came broken; the note is taken with the call.
  bool TakeDropped() {
    const bool dropped = dropped_;
    dropped_ = false;
    return dropped;
  }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8 };
  Charset charset_;
  State state_ = State::kGround;
  bool after_cr_ = false;
  bool dropped_ = false;
  char32_t code_point_ = 0;
  int continuation_left_ = 0;
};

}  // namespace console
