// Told lines: one line on standard error for the operator, written at once where nobody sees
// a screen, else held until the terminal is given back, so that no screen change covers it.

#include "console/told.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console.h"
#include "host/process.h"

namespace console {
namespace {

// Told lines held while a terminal shows the screen, written once it is given back.
std::string g_held_told;
// The same, written at every ending, a break too.
std::string g_held_for_every_ending;

// Tells `what`: at once headless, else held in `held`.
void TellInto(std::string& held, std::string_view what) {
  const std::string line = ToldLine(what).append(host::kPlainLineEnd);
  if (ScreenShown()) {
    held.append(line);
  } else {
    host::WriteStandardError(line);
  }
}

// Writes and forgets the lines `held`.
void WriteHeld(std::string& held) {
  if (held.empty()) return;
  host::WriteStandardError(held);
  held.clear();
}

}  // namespace

std::string ToldLine(std::string_view what) {
  std::string line = "talquil: ";
  line.append(what);
  return line;
}

void Tell(std::string_view what) {
  TellInto(g_held_told, what);
}

void WriteHeldTold() {
  WriteHeld(g_held_told);
}

void TellAtEveryEnding(std::string_view what) {
  TellInto(g_held_for_every_ending, what);
}

void WriteToldAtEveryEnding() {
  WriteHeld(g_held_for_every_ending);
}

void TellWhenHeadless(std::initializer_list<std::string_view> lines) {
  if (ScreenShown()) return;
  std::string text;
  for (std::string_view line : lines) text.append(line).append(host::kPlainLineEnd);
  host::WriteStandardError(text);
}

}  // namespace console
