#pragma once
// Whether the terminal's background is light, so that the screen is drawn on the PC's black:
// from the environment where it says so, else from the terminal's answer to a question. The
// question is two requests: OSC 11 ("ESC ] 11 ; ? ST"), which xterm, VTE, tmux and most
// others answer with "ESC ] 11 ; rgb:RRRR/GGGG/BBBB" and BEL or ST, and then the primary
// device attributes ("ESC [ c"), which every terminal answers ("ESC [ ? 62 ; ... c"). The
// second answer fences the first: once it is in, a terminal that had an answer to OSC 11 has
// given it. The key decoder reads the answers (keys.h). Pure.

#include <optional>
#include <string_view>

namespace console {

/// What is sent to ask.
inline constexpr std::string_view kAskBackground = "\x1b]11;?\x1b\\\x1b[c";

/// Whether a background of `colour`, as an OSC 11 answer says it ("rgb:ffff/ffff/ffff"), is
/// light: its luminance past the middle. Nothing for a colour said otherwise.
std::optional<bool> LightBackground(std::string_view colour);

/// Whether the background is light where the environment says so, with no question asked:
/// COLORFGBG ("15;0", light text on a dark background, as rxvt and konsole set it; its last
/// field the background's colour number), or TERM naming the Linux console, which is dark and
/// would show the question as text. Nothing where the terminal is to be asked. Either may be
/// null, as for a variable that is not set.
std::optional<bool> KnownBackground(const char* colorfgbg, const char* term);

}  // namespace console
