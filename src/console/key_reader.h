#pragma once
// Keys from a source of typed bytes, for the terminals that get bytes (an ANSI terminal,
// standard input): the bytes go through a KeyDecoder. An Escape waits for its next byte only
// briefly, so that a lone Escape is told from a cursor key; a sequence begun past its Escape
// waits longer for its rest, which a slow link may deliver in pieces.

#include <functional>
#include <optional>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/terminal.h"

namespace console {

class KeyReader {
 public:
  explicit KeyReader(Charset charset) : keys_(charset) {}

  /// The next key; `read_byte(timeout_ms)` gives the next byte or one of host's kByte codes.
  KeyRead Read(int timeout_ms, const std::function<int(int)>& read_byte);

 private:
  KeyDecoder keys_;
  std::optional<Key> held_;  // a key that came with a dropped character, given next
};

}  // namespace console
