// Typed bytes to keys: the escape sequences, the terminal's answers, UTF-8 and the rule of each
// character set.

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

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
// The C1 controls that matter here, and the UTF-8 lead byte of every C1 character.
constexpr char32_t kSs3 = 0x8F;
constexpr char32_t kDcs = 0x90;
constexpr char32_t kSos = 0x98;
constexpr char32_t kCsi = 0x9B;
constexpr char32_t kSt = 0x9C;
constexpr char32_t kOsc = 0x9D;
constexpr char32_t kPm = 0x9E;
constexpr char32_t kApc = 0x9F;
constexpr std::uint8_t kC1Lead = 0xC2;

// Whether `b` after an Escape starts a sequence: a control sequence, a key's SS3, or one of
// the string controls.
bool Introduces(std::uint8_t b) {
  switch (b) {
    case '[':
    case 'O':
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      return true;
    default:
      return false;
  }
}

}  // namespace

int KeyDecoder::WaitMs() const {
  if (awaiting_answers_) return kSequenceRestWaitMs;
  switch (state_) {
    case State::kEscape:
      return kEscapeWaitMs;
    case State::kUtf8:
      return kCharacterWaitMs;
    case State::kString:
    case State::kStringEscape:
      // Past "ESC ] 11;" it is the background's answer, come late: no chord typed spells that
      // far, and a slow link may split the rest off.
      return string_osc_ && string_.starts_with("11;") ? kSequenceRestWaitMs : kStringWaitMs;
    default:
      return kSequenceRestWaitMs;
  }
}

std::optional<Key> KeyDecoder::Feed(std::uint8_t b) {
  const bool after_cr = after_cr_;
  after_cr_ = false;
  if (state_ == State::kGround) after_cr_before_sequence_ = after_cr;
  switch (state_) {
    case State::kEscape: {
      const bool alone = escape_alone_;
      escape_alone_ = false;
      // Escape, then another sequence at once (an answer right after the key): the first was
      // the key.
      if (b == kEsc) {
        after_cr_before_sequence_ = false;
        return kKeyEscape;
      }
      if (alone && !Introduces(b)) {
        // The Escape key, then a key typed after it: no Alt chord.
        state_ = State::kGround;
        following_ = Starting(b, false);
        return kKeyEscape;
      }
      InSequence(b);
      return std::nullopt;
    }
    case State::kCsi:
    case State::kSs3:
      // An Escape cuts a sequence short and begins the next, as a terminal reads it.
      if (b == kEsc) {
        state_ = State::kEscape;
      } else {
        InSequence(b);
      }
      return std::nullopt;
    case State::kString:
    case State::kStringEscape:
      InString(b);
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
      // ESC [ and ESC O start the sequences of cursor, function and editing keys, and the
      // terminal's answers; ESC ], P, _, ^ and X its string controls. ESC with any other byte
      // is an Alt chord. All of them are ignored whole.
      switch (b) {
        case '[':
          C1Control(kCsi);
          break;
        case 'O':
          C1Control(kSs3);
          break;
        case ']':
          C1Control(kOsc);
          break;
        case 'P':
          C1Control(kDcs);
          break;
        case '_':
          C1Control(kApc);
          break;
        case '^':
          C1Control(kPm);
          break;
        case 'X':
          C1Control(kSos);
          break;
        default:
          state_ = State::kGround;
      }
      break;
    case State::kCsi:
      if (csi_first_) {
        csi_first_ = false;
        csi_private_ = b == '?';
      }
      if (b >= 0x40 && b <= 0x7E) EndCsi(b);
      break;
    default:
      state_ = State::kGround;
  }
}

void KeyDecoder::EndCsi(std::uint8_t final_byte) {
  state_ = State::kGround;
  if (csi_private_ && final_byte == 'c') {
    // The device attributes: the last of the answers to a question, which a CR typed before
    // it still holds across.
    awaiting_answers_ = false;
    answer_ = TerminalAnswer{TerminalAnswer::Kind::kAttributes, {}};
    after_cr_ = after_cr_before_sequence_;
  }
}

void KeyDecoder::InString(std::uint8_t b) {
  if (state_ == State::kStringEscape) {
    if (b == '\\') {
      EndString();
      return;
    }
    // Another sequence begins: the string is cut short, and dropped. A second Escape is that
    // sequence's own.
    string_.clear();
    state_ = State::kEscape;
    if (b != kEsc) InSequence(b);
    return;
  }
  if (string_c2_) {
    string_c2_ = false;
    if (b == kSt) {
      EndString();
      return;
    }
    Keep(kC1Lead);
  }
  switch (b) {
    case kBel:
      EndString();
      return;
    case kEsc:
      state_ = State::kStringEscape;
      return;
    case kCan:
    case kSub:
      // Cancelled, as a terminal cancels a string it reads.
      string_.clear();
      state_ = State::kGround;
      return;
    default:
      break;
  }
  if (charset_ == Charset::kLatin1 && b == kSt) {
    EndString();
  } else if (charset_ == Charset::kUtf8 && b == kC1Lead) {
    string_c2_ = true;
  } else {
    Keep(b);
  }
}

void KeyDecoder::Keep(std::uint8_t b) {
  // Only an OSC's text can be an answer that is handed on; of the others nothing is kept.
  if (!string_osc_) return;
  if (string_.size() < kStringLimit) {
    string_ += static_cast<char>(b);
  } else {
    string_overlong_ = true;
  }
}

void KeyDecoder::StartString(bool osc) {
  state_ = State::kString;
  string_osc_ = osc;
  string_overlong_ = false;
  string_c2_ = false;
  string_.clear();
}

void KeyDecoder::EndString() {
  state_ = State::kGround;
  // The terminal's words, not typed: a line feed typed after them still follows its CR.
  after_cr_ = after_cr_before_sequence_;
  if (string_osc_ && !string_overlong_ && string_.starts_with("11;")) {
    answer_ = TerminalAnswer{TerminalAnswer::Kind::kBackground, string_.substr(3)};
  }
  string_.clear();
}

void KeyDecoder::C1Control(char32_t c) {
  switch (c) {
    case kCsi:
      state_ = State::kCsi;
      csi_first_ = true;
      csi_private_ = false;
      break;
    case kSs3:
      state_ = State::kSs3;
      break;
    case kOsc:
      StartString(true);
      break;
    case kDcs:
    case kSos:
    case kPm:
    case kApc:
      StartString(false);
      break;
    default:
      // The other C1 controls are no keys.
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
  if (code_point_ >= 0x80 && code_point_ < 0xA0) {
    // A C1 control as UTF-8 sends it.
    C1Control(code_point_);
    return true;
  }
  key = HeldOrDropped(code_point_, dropped_);
  return true;
}

std::optional<Key> KeyDecoder::Starting(std::uint8_t b, bool after_cr) {
  if (b == kEsc) {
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
    if (b < 0xA0) {
      C1Control(b);
      return std::nullopt;
    }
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
  escape_alone_ = false;
  string_c2_ = false;
  string_.clear();
  if (was == State::kEscape) return kKeyEscape;
  if (was == State::kUtf8) dropped_ = true;  // a character cut short
  return std::nullopt;
}

}  // namespace console
