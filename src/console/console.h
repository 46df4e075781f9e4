#pragma once
// The color text console the program writes on and reads typed lines from. Positions are
// (column, row) counted from 1; colors are PC color numbers (0-15, blinking with any of
// bits 4-7 set). Writes change the screen at once; the terminal is brought up to date before
// every wait (a pause, a key) and when the program ends. A break requested meanwhile is acted
// on at the next write, key read or check: "^C" and a line end, then the program ends as after
// a break, through a host::Ending with host::kBreakStatus.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "host/codes.h"

namespace console {

/// The PC text colors the program uses.
constexpr std::uint8_t kRed = 4;
constexpr std::uint8_t kMagenta = 5;
constexpr std::uint8_t kLightBlue = 9;
constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kBlinkingLightRed = 140;  // light red (12), blinking

/// The largest screen the console keeps; a larger terminal shows it in its top left corner.
constexpr int kMaxColumns = 4096;
constexpr int kMaxRows = 2048;

/// Makes sure the standard descriptors are open, then takes over the controlling terminal, or
/// runs headless when there is none. kOk, or host::kOutOfMemory when there is no memory for a
/// screen of the terminal's size: then the terminal is given back and there is no console.
[[nodiscard]] host::IoResult StartConsole();
/// Makes sure the standard descriptors are open and watches for breaks, as StartConsole does,
/// but takes no terminal: for the runs that write plain lines only (a preview, an undo).
[[nodiscard]] host::IoResult StartPlainConsole();
/// Runs the console on `terminal` (tests hand in their own).
[[nodiscard]] host::IoResult StartConsole(std::unique_ptr<Terminal> terminal);
/// Brings the terminal up to date and gives it back as it was. Every ending goes through here.
/// What must be put down however the run ends (a journal's last line, lines held for standard
/// output) its owner puts down as the ending unwinds past it, before this.
void StopConsole();
/// Acts on a break if one was requested: "^C" and a line end, then the program ends as after a
/// break (a host::Ending with host::kBreakStatus is thrown).
void AnswerBreak();

/// Blanks row `row` of the screen from `column` to its end, where the screen still has that
/// row: for what must not outlive the run (the progress row). It only changes the screen, which
/// the next update or the ending shows, and never ends the program, so that an owner may call
/// it as an ending passes it.
void BlankToRowEnd(int column, int row);

/// True while a terminal shows the screen; false for a headless run (no terminal, TERM=dumb,
/// a start in the background), whose screen nobody sees, and before the console is started.
bool ScreenShown();

/// `bytes` (a user's name, in the PC character set) for a line of plain text on the standard
/// streams: each byte's glyph in the locale's character set on POSIX, the bytes themselves on
/// Windows, whose console speaks the PC's code page; escaped either way as told lines are.
std::string PlainTextOf(std::string_view bytes);

/// The screen's size, as the console keeps it for its terminal.
TerminalSize ScreenSize();

void ClearScreen();
void SetTextColor(std::uint8_t color);
void MoveCursor(int column, int row);
void WriteText(std::string_view text);
void WriteNumber(long long value);
void EndLine();
/// A line read at a prompt: its text, without its line end, and whether it holds every
/// character typed in it. It does not when, in a headless run where nobody saw the echo, a
/// typed character was lost (one the PC character set cannot hold, or one past the line's
/// end): such a line must not be taken.
struct ReadLineResult {
  std::string text;
  bool whole = true;
};
/// One edited line as typed. End of input before any text of the line ends the program as a
/// break; headless, a last line without its line end is a line.
ReadLineResult ReadLine();
/// Headless, the line to write on standard error when the end of input ends the run at a
/// ReadLine (as a break), so that a script hears why its answers were not taken.
void NoteForTheEndOfInput(std::string_view note);
void Pause(std::uint16_t ms);

}  // namespace console
