// Keys from typed bytes, waiting for the rest of a started sequence for as long as it may take.

#include "console/key_reader.h"

#include <cstdint>
#include <functional>
#include <optional>

#include "console/keys.h"
#include "console/terminal.h"
#include "host/process.h"

namespace console {

KeyRead KeyReader::Read(int timeout_ms, const std::function<int(int)>& read_byte) {
  if (held_) {
    const Key key = *held_;
    held_.reset();
    return {KeyStatus::kKey, key};
  }
  for (;;) {
    const int got = read_byte(keys_.Pending() ? keys_.WaitMs() : timeout_ms);
    std::optional<Key> key;
    switch (got) {
      case host::kByteInterrupted:
        return {KeyStatus::kInterrupted};
      case host::kByteBroken:
        return {KeyStatus::kBroken};
      case host::kByteEnded:
        // A character cut short by the end counts as dropped.
        keys_.TimedOut();
        return {keys_.TakeDropped() ? KeyStatus::kDropped : KeyStatus::kEnded};
      case host::kByteTimedOut:
        if (!keys_.Pending()) return {KeyStatus::kTimedOut};
        key = keys_.TimedOut();
        break;
      default:
        key = keys_.Feed(static_cast<std::uint8_t>(got));
    }
    if (keys_.TakeDropped()) {
      held_ = key;
      return {KeyStatus::kDropped};
    }
    if (key) return {KeyStatus::kKey, *key};
  }
}

}  // namespace console
