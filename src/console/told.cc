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

}  // namespace

std::string ToldLine(std::string_view what) {
  std::string line = "talquil: ";
  line.append(what);
  return line;
}

void Tell(std::string_view what) {
  const std::string line = ToldLine(what).append(host::kPlainLineEnd);
  if (ScreenShown()) {
    g_held_told.append(line);
  } else {
    host::WriteStandardError(line);
  }
}

void WriteHeldTold() {
  if (g_held_told.empty()) return;
  host::WriteStandardError(g_held_told);
  g_held_told.clear();
}

void TellWhenHeadless(std::initializer_list<std::string_view> lines) {
  if (ScreenShown()) return;
  std::string text;
  for (std::string_view line : lines) text.append(line).append(host::kPlainLineEnd);
  host::WriteStandardError(text);
}

}  // namespace console
