// Typed bytes to keys: the escape sequences, UTF-8 and the rule of each character set.

#include "console/keys.h"

#include <cstdint>
#include <optional>

#include "console/cp437.h"

namespace console {
namespace {

// A typed character as a key, noting in `dropped` when the PC character set cannot hold it.
std::optional<Key> HeldOrDropped(char32_t cp, bool& dropped) {
  const std::optional<std::uint8_t> b = Cp437ByteOf(cp);
  if (!b) dropped = true;
  return b;
}

}  // namespace

std::optional<Key> KeyDecoder::Feed(std::uint8_t b) {
  const bool after_cr = after_cr_;
  after_cr_ = false;
  switch (state_) {
    case State::kEscape:
    case State::kCsi:
    case State::kSs3:
      InSequence(b);
      return std::nullopt;
    case State::kUtf8: {
      std::optional<Key> key;
      if (InCharacter(b, key)) return key;
      break;
    }
    case State::kGround:
      break;
  }
  return Starting(b, after_cr);
}

void KeyDecoder::InSequence(std::uint8_t b) {
  switch (state_) {
    case State::kEscape:
      // ESC [ and ESC O start the sequences of cursor, function and editing keys; ESC with
      // any other byte is an Alt chord. All of them are ignored whole.
      state_ = b == '[' ? State::kCsi : b == 'O' ? State::kSs3 : State::kGround;
      break;
    case State::kCsi:
      if (b >= 0x40 && b <= 0x7E) state_ = State::kGround;
      break;
    default:
      state_ = State::kGround;
  }
}

bool KeyDecoder::InCharacter(std::uint8_t b, std::optional<Key>& key) {
  if ((b & 0xC0) != 0x80) {
    // A broken character is dropped; the byte that broke it starts afresh.
    state_ = State::kGround;
    dropped_ = true;
    return false;
  }
  code_point_ = (code_point_ << 6) | (b & 0x3F);
  if (--continuation_left_ > 0) return true;
  state_ = State::kGround;
  key = HeldOrDropped(code_point_, dropped_);
  return true;
}

std::optional<Key> KeyDecoder::Starting(std::uint8_t b, bool after_cr) {
  if (b == 0x1B) {
    state_ = State::kEscape;
    return std::nullopt;
  }
  if (b == 13) {
    after_cr_ = true;
    return kKeyEnter;
  }
  if (b == 10) {
    // A line feed ends a line as Enter does, but is no second Enter right after a CR.
    if (after_cr) return std::nullopt;
    return kKeyEnter;
  }
  if (b == 127) return kKeyBackspace;
  if (b < 0x80) return b;
  return BeyondAscii(b);
}

std::optional<Key> KeyDecoder::BeyondAscii(std::uint8_t b) {
  if (charset_ == Charset::kLatin1) {
    // Latin-1 numbers its letters as Unicode does; its C1 controls are no keys.
    if (b < 0xA0) return std::nullopt;
    return HeldOrDropped(b, dropped_);
  }
  if (charset_ == Charset::kAscii) {
    dropped_ = true;
    return std::nullopt;
  }
  if ((b & 0xE0) == 0xC0) {
    code_point_ = b & 0x1F;
    continuation_left_ = 1;
  } else if ((b & 0xF0) == 0xE0) {
    code_point_ = b & 0x0F;
    continuation_left_ = 2;
  } else if ((b & 0xF8) == 0xF0) {
    code_point_ = b & 0x07;
    continuation_left_ = 3;
  } else {
    dropped_ = true;  // a stray continuation byte
    return std::nullopt;
  }
  state_ = State::kUtf8;
  return std::nullopt;
}

std::optional<Key> KeyDecoder::TimedOut() {
  const State was = state_;
  state_ = State::kGround;
  if (was == State::kEscape) return kKeyEscape;
  if (was == State::kUtf8) dropped_ = true;  // a character cut short
  return std::nullopt;
}

}  // namespace console
