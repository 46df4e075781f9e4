#pragma once
// Told lines: one line on standard error for the operator, written at once where nobody sees
// a screen, else held until the terminal is given back, so that no screen change covers it.

#include <initializer_list>
#include <string>
#include <string_view>

namespace console {

/// When no terminal shows the screen (a run from cron or a script), writes `lines` as plain
/// lines on standard error, so that the operator hears of what the screen said; on a terminal
/// nothing. Standard output keeps carrying only the run-time error report.
void TellWhenHeadless(std::initializer_list<std::string_view> lines);
/// A told line: "talquil: " and `what`, which must be one line of printable text (outside
/// text in it escaped).
std::string ToldLine(std::string_view what);
/// Tells the operator `what` as a told line on standard error, whether a terminal shows the
/// screen or not: headless at once; on a terminal once the terminal has been given back at
/// the ending, below the report or the screen's last line, so that no screen changes. A break
/// writes none of the lines held so.
void Tell(std::string_view what);
/// Writes the told lines held for the ending, after the terminal was given back.
void WriteHeldTold();
/// Tells `what` as Tell does, but however the run ends, a break too: for what the operator
/// needs whatever happened (the journal that takes back what a pass rewrote). On a terminal it
/// is written last, below the report and every other told line.
void TellAtEveryEnding(std::string_view what);
/// Writes the lines TellAtEveryEnding held, after the terminal was given back.
void WriteToldAtEveryEnding();

}  // namespace console
