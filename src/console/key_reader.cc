// Keys from typed bytes, waiting for the rest of a started sequence for as long as it may take.

#include "console/key_reader.h"

#include <cstdint>
#include <functional>
#include <optional>

#include "console/keys.h"
#include "console/terminal.h"
#include "host/process.h"

namespace console {

void KeyReader::KeepFrom(std::optional<Key> key) {
  const std::optional<Key> following = keys_.TakeFollowing();
  if (keys_.TakeDropped() && ahead_.size() < kKeptLimit) ahead_.push_back({KeyStatus::kDropped});
  if (key && ahead_.size() < kKeptLimit) ahead_.push_back({KeyStatus::kKey, *key});
  if (following && ahead_.size() < kKeptLimit) ahead_.push_back({KeyStatus::kKey, *following});
}

std::optional<TerminalAnswer> KeyReader::Hear(std::uint8_t b) {
  KeepFrom(keys_.Feed(b));
  return keys_.TakeAnswer();
}

KeyRead KeyReader::Read(int timeout_ms, const std::function<int(int)>& read_byte) {
  for (;;) {
    if (!ahead_.empty()) {
      const KeyRead read = ahead_.front();
      ahead_.pop_front();
      return read;
    }
    // While answers are owed an Escape waits long for its rest, but a byte that did not come
    // with it is typed after it, unless it may go on with an answer.
    const bool chord_wait = keys_.EscapeMayBeChord();
    const int got = read_byte(chord_wait        ? KeyDecoder::kEscapeWaitMs
                              : keys_.Pending() ? keys_.WaitMs()
                                                : timeout_ms);
    std::optional<Key> key;
    switch (got) {
      case host::kByteInterrupted:
        return {KeyStatus::kInterrupted};
      case host::kByteBroken:
        return {KeyStatus::kBroken};
      case host::kByteEnded:
        // A character cut short by the end counts as dropped; an answer cut short is dropped.
        keys_.TimedOut();
        return {keys_.TakeDropped() ? KeyStatus::kDropped : KeyStatus::kEnded};
      case host::kByteTimedOut:
        if (!keys_.Pending()) return {KeyStatus::kTimedOut};
        if (chord_wait) {
          keys_.EscapeCameAlone();
          continue;
        }
        key = keys_.TimedOut();
        break;
      default:
        key = keys_.Feed(static_cast<std::uint8_t>(got));
    }
    KeepFrom(key);
    answer_ = keys_.TakeAnswer();
    if (answer_) return {KeyStatus::kInterrupted};
  }
}

}  // namespace console
