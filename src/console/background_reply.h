#pragma once
// The terminal asked the colour of its background, and its answer read. The question is two
// requests: OSC 11 ("ESC ] 11 ; ? ST"), which xterm, VTE, tmux and most others answer with
// "ESC ] 11 ; rgb:RRRR/GGGG/BBBB" and BEL or ST, and then the primary device attributes
// ("ESC [ c"), which every terminal answers ("ESC [ ? 62 ; ... c"). The second answer fences
// the first: once it is in, a terminal that had an answer to OSC 11 has given it, so a terminal
// that has none costs no wait. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace console {

/// What is sent to ask.
inline constexpr std::string_view kAskBackground = "\x1b]11;?\x1b\\\x1b[c";

/// What the bytes read after the question hold.
struct BackgroundReply {
  /// True once the device attributes' answer is in: nothing more will come.
  bool complete = false;
  /// Whether the background is light, where the terminal said its colour.
  std::optional<bool> light;
  /// The bytes that were no part of an answer: keys typed meanwhile, in order.
  std::string typed;
};

/// Reads `bytes`, everything the terminal sent since the question.
BackgroundReply ReadBackgroundReply(std::string_view bytes);

}  // namespace console
