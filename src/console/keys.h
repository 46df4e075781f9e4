#pragma once
// Turns the bytes a terminal sends into the keys the line editor knows, and tells its answers
// apart: typed characters (UTF-8, or Latin-1) to PC character-set bytes, escape sequences to
// nothing, a lone Escape (nothing follows it in time) to the Escape key. The terminal's string
// controls (OSC "ESC ]", DCS "ESC P", APC "ESC _", PM "ESC ^" and SOS "ESC X", each to BEL or ST
// "ESC \"; in Latin-1 and UTF-8 also their C1 forms) and its device attributes ("CSI ? ... c")
// are its answers, never keys, wherever they arrive; the background colour (OSC 11) and the
// device attributes are handed on as answers. Pure: the caller supplies the timing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "console/cp437.h"

namespace console {

/// Keys are the bytes 0-255 of the PC character set and control keys.
using Key = int;
constexpr Key kKeyBackspace = 8;
constexpr Key kKeyEnter = 13;
constexpr Key kKeyEscape = 27;

/// What the terminal said of itself, in answer to a question.
struct TerminalAnswer {
  enum class Kind {
    kBackground,  // OSC 11: the colour of its background
    kAttributes,  // the primary device attributes, which end the answers to a question
  };
  Kind kind = Kind::kAttributes;
  /// For kBackground, the colour as the terminal said it ("rgb:ffff/ffff/ffff").
  std::string colour;
};

class KeyDecoder {
 public:
  /// Typed characters above ASCII arrive in `charset`.
  explicit KeyDecoder(Charset charset = Charset::kUtf8) : charset_(charset) {}

  /// How long an Escape waits for a byte that makes it the start of a sequence: a lone Escape
  /// is the key that erases the line, and must act at once.
  static constexpr int kEscapeWaitMs = 50;
  /// How long the rest of a sequence begun past its Escape (ESC [, ESC O) is waited for: over a
  /// slow or jittery link a function key's bytes may come in pieces, and a tail taken for typed
  /// characters would land in the answer. While the terminal owes answers, every started
  /// sequence waits as long, an Escape too: it may begin an answer that a slow link splits.
  static constexpr int kSequenceRestWaitMs = 1000;
  /// How long a UTF-8 character waits for its next byte.
  static constexpr int kCharacterWaitMs = 50;
  /// How long a string control waits for its next byte when no answer is owed: a terminal
  /// sends one whole, and an Alt chord (Alt-X sends ESC X) is followed by typing, which must
  /// not be swallowed. One that reads "ESC ] 11;" so far is the background's answer come late,
  /// which no chord spells: it waits kSequenceRestWaitMs.
  static constexpr int kStringWaitMs = 50;
  /// The most of a string control that is kept; the rest of a longer one is dropped unread.
  static constexpr std::size_t kStringLimit = 4096;

  /// The terminal was asked a question whose answers end with the device attributes': until
  /// they come, a started sequence waits kSequenceRestWaitMs for its next byte.
  void AwaitAnswers() { awaiting_answers_ = true; }
  /// True until the device attributes' answer came, once AwaitAnswers was called.
  bool AwaitingAnswers() const { return awaiting_answers_; }
  /// The answers are owed no longer: the terminal answers nothing, it seems. An answer that
  /// still comes is dropped whole as any string control, but nothing waits for it.
  void GiveUpAnswers() { awaiting_answers_ = false; }
  /// True while an Escape is pending that a byte may still follow as in one chord: one that
  /// comes within kEscapeWaitMs. Only while answers are owed does the Escape wait longer.
  bool EscapeMayBeChord() const {
    return state_ == State::kEscape && awaiting_answers_ && !escape_alone_;
  }
  /// No byte came with the Escape: it was typed alone. From now on only a byte that may go on
  /// with an answer split by a slow link ('[', ']' and the other introducers) makes it the
  /// start of a sequence; any other is a key typed after the Escape key, and both are given.
  void EscapeCameAlone() { escape_alone_ = true; }
  /// The key that the byte after an Escape typed alone gave, after the Escape key itself;
  /// taken with the call.
  std::optional<Key> TakeFollowing() {
    const std::optional<Key> following = following_;
    following_.reset();
    return following;
  }

  /// Takes the next byte from the terminal; gives a key when one is complete.
  std::optional<Key> Feed(std::uint8_t b);
  /// No byte came within WaitMs: gives the Escape key if a lone Escape was pending. A string
  /// control cut short is dropped; so is one cut by the end of input, which the caller tells
  /// by calling this.
  std::optional<Key> TimedOut();
  /// True while a sequence is started, so the next byte is awaited for a while only.
  bool Pending() const { return state_ != State::kGround; }
  /// How long the next byte of a started sequence is awaited before the sequence counts as
  /// complete (see TimedOut).
  int WaitMs() const;
  /// True when a typed character was dropped since the last call, because the PC character set
  /// cannot hold it or it came broken; the note is taken with the call.
  bool TakeDropped() {
    const bool dropped = dropped_;
    dropped_ = false;
    return dropped;
  }
  /// The answer the last Feed completed, if any; taken with the call.
  std::optional<TerminalAnswer> TakeAnswer() {
    std::optional<TerminalAnswer> answer = std::move(answer_);
    answer_.reset();
    return answer;
  }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8, kString, kStringEscape };
  // The escape sequences' state machine: a byte after ESC, ESC [ or ESC O.
  void InSequence(std::uint8_t b);
  // A byte of a string control, or the byte after an ESC inside one.
  void InString(std::uint8_t b);
  // A byte after a UTF-8 lead byte: gives the character once whole. False when `b` is no
  // continuation byte: the character is broken, and `b` starts afresh.
  bool InCharacter(std::uint8_t b, std::optional<Key>& key);
  // A byte that starts something: a key of its own, an escape sequence or a character.
  std::optional<Key> Starting(std::uint8_t b, bool after_cr);
  // A byte above ASCII that starts a character, by the rule of the terminal's character set.
  std::optional<Key> BeyondAscii(std::uint8_t b);
  // A C1 control (0x80-0x9F), as a Latin-1 byte, a UTF-8 character, or ESC and the byte that
  // stands for it (ESC [ is CSI): the introducers start their sequences, the rest are no keys.
  void C1Control(char32_t c);
  // A string control begins (an OSC or another), ends, or keeps a byte of its text.
  void StartString(bool osc);
  void EndString();
  void Keep(std::uint8_t b);
  // A control sequence ends with `final_byte`: the device attributes' answer ends the answers.
  void EndCsi(std::uint8_t final_byte);

  Charset charset_;
  State state_ = State::kGround;
  bool after_cr_ = false;
  // after_cr_ as it was when the sequence in hand began: an answer between a typed CR and its
  // LF leaves it so.
  bool after_cr_before_sequence_ = false;
  bool dropped_ = false;
  char32_t code_point_ = 0;
  int continuation_left_ = 0;
  bool awaiting_answers_ = false;
  // The pending Escape came alone (see EscapeCameAlone), and the key typed after it.
  bool escape_alone_ = false;
  std::optional<Key> following_;
  // The control sequence's first byte was '?', as the device attributes' answer's is.
  bool csi_private_ = false;
  bool csi_first_ = false;
  // The string control under way: an OSC (whose text is kept), and whether it outgrew the
  // limit; a UTF-8 lead byte 0xC2 seen in it, which may begin ST as a C1 character.
  bool string_osc_ = false;
  bool string_overlong_ = false;
  bool string_c2_ = false;
  std::string string_;
  std::optional<TerminalAnswer> answer_;
};

}  // namespace console
