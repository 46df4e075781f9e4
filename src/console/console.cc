// The console the program writes on and reads lines from: the screen it keeps, the terminal it
// shows it on, the line editor at a prompt, the pause's pace and the break.

#include "console/console.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/escaped.h"
#include "console/line_editor.h"
#include "console/pace.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "host/codes.h"
#include "host/process.h"

namespace console {
namespace {

using host::Clock;

// The screen the console keeps for a terminal of `size`: its size, within the limits, or the
// standard 80 by 25 text screen when it reports none.
TerminalSize ScreenSizeFor(TerminalSize size) {
  if (size.columns < 1 || size.rows < 1) return {};
  return {std::min(size.columns, kMaxColumns), std::min(size.rows, kMaxRows)};
}

struct ConsoleState {
  ConsoleState(std::unique_ptr<Terminal> t, TerminalSize screen_size)
      : terminal(std::move(t)), screen(screen_size.columns, screen_size.rows) {
    terminal->MakeRoom(screen.columns(), screen.rows());
  }
  std::unique_ptr<Terminal> terminal;
  Screen screen;
  LineEditor editor;
  std::string end_of_input_note;     // told headless when the end of input ends the run
  Clock::time_point last_pause_end;  // the pace of the pauses: see PauseEnd
};

std::optional<ConsoleState> g_console;

ConsoleState& Get() {
  // Every run starts its console first; an operation before that is the program's own fault.
  if (!g_console) {
    (void)std::fputs("talquil: the console was never started\n", stderr);
    std::abort();
  }
  return *g_console;
}

// Brings the terminal up to the screen; a terminal still busy with an earlier update merges
// this one into its next, and the changes stay until it takes them.
void Show() {
  ConsoleState& c = Get();
  if (c.terminal->Present(c.screen)) c.screen.TakeChanges();
}

// The terminal cannot place the cursor (TERM=dumb): such a run gets no screen.
bool TerminalCannotPlaceTheCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

// Follows what happened to the terminal: a stop asked for from outside, a continue after a
// stop, a new size. The terminal sends the whole screen again after each.
void FollowTerminal() {
  ConsoleState& c = Get();
  const TerminalEvents events = c.terminal->TakeEvents();
  if (events.resized) {
    const TerminalSize wanted = ScreenSizeFor(c.terminal->Size());
    try {
      c.terminal->MakeRoom(wanted.columns, wanted.rows);
      c.screen.Resize(wanted.columns, wanted.rows);
    } catch (const std::bad_alloc&) {
      // No memory for a screen of the new size: the one there is stays, in the terminal's top
      // left corner, and the program goes on.
    }
  }
  if (events.stop_requested) {
    // A stop never waits for the terminal to drain: this update is handed over, not awaited.
    Show();
    c.terminal->Suspend();
    Show();
  }
}

// Ends the run as a break does: keys still waiting dropped, "^C" and a line end; the ending
// gives the terminal back with the break's exit status.
[[noreturn]] void EndAsBreak() {
  ConsoleState& c = Get();
  c.terminal->DiscardInput();
  c.screen.Write("^C\r\n");
  throw host::Ending{host::kBreakStatus, {}, {}};
}

// What happens to the terminal (a stop, a resize) is followed at the next wait, a pause or a
// key read, which is at most one record of the pass away; a write only looks at the break.
void WriteChecked(std::string_view bytes) {
  Get().screen.Write(bytes);
  AnswerBreak();
}

}  // namespace

host::IoResult StartConsole() {
  host::GuardStandardStreams();
  host::WatchForBreaks();
  // Headless where there is no terminal to be had, or it cannot place the cursor.
  std::unique_ptr<Terminal> terminal;
  if (!TerminalCannotPlaceTheCursor()) terminal = OpenSystemTerminal();
  if (!terminal) terminal = OpenHeadlessTerminal();
  return StartConsole(std::move(terminal));
}

host::IoResult StartPlainConsole() {
  host::GuardStandardStreams();
  host::WatchForBreaks();
  return StartConsole(OpenHeadlessTerminal());
}

host::IoResult StartConsole(std::unique_ptr<Terminal> terminal) {
  const TerminalSize size = ScreenSizeFor(terminal->Size());
  try {
    g_console.emplace(std::move(terminal), size);
  } catch (const std::bad_alloc&) {
    // The terminal was given back as the half-made console went.
    g_console.reset();
    return host::kOutOfMemory;
  }
  return host::kOk;
}

void StopConsole() {
  if (!g_console) return;
  g_console->terminal->Finish(g_console->screen);
}

std::string PlainTextOf(std::string_view bytes) {
  const std::optional<Charset> charset = StreamCharset();
  if (!charset) return Escaped(bytes);
  std::string text;
  for (const char b : bytes) AppendGlyph(static_cast<std::uint8_t>(b), *charset, text);
  return Escaped(text);
}

void BlankToRowEnd(int column, int row) {
  if (g_console) g_console->screen.BlankToRowEnd(column, row);
}

void AnswerBreak() {
  if (host::BreakRequested()) EndAsBreak();
}

bool ScreenShown() {
  return g_console && g_console->terminal->ShowsScreen();
}

TerminalSize ScreenSize() {
  const Screen& screen = Get().screen;
  return {screen.columns(), screen.rows()};
}

void ClearScreen() {
  Get().screen.Clear();
}
void SetTextColor(std::uint8_t color) {
  Get().screen.SetColor(color);
}
void MoveCursor(int column, int row) {
  Get().screen.MoveCursor(column, row);
}
void WriteText(std::string_view text) {
  WriteChecked(text);
}
void WriteNumber(long long value) {
  WriteChecked(std::to_string(value));
}
void EndLine() {
  WriteChecked("\r\n");
}

ReadLineResult ReadLine() {
  ConsoleState& c = Get();
  c.editor.Begin();
  // The line holds every character typed in it, so far.
  bool whole = true;
  for (;;) {
    Show();
    const KeyRead read = c.terminal->ReadKey(-1);
    switch (read.status) {
      case KeyStatus::kInterrupted:
        FollowTerminal();
        continue;
      case KeyStatus::kEnded:
        // Piped answers whose last line has no line end: that line is the answer, as
        // line-oriented tools take it. Before any text, or from a terminal that went away, the
        // run ends as after a break.
        if (c.terminal->ShowsScreen() || (c.editor.line().empty() && whole)) {
          if (!c.terminal->ShowsScreen() && !c.end_of_input_note.empty()) {
            host::WriteStandardError(c.end_of_input_note + std::string(host::kPlainLineEnd));
          }
          EndAsBreak();
        }
        c.screen.Write("\r\n");
        return {c.editor.line(), whole};
      case KeyStatus::kBroken:
        EndAsBreak();
      case KeyStatus::kDropped:
        // On a terminal a character the PC character set cannot hold is ignored, as the echo
        // shows. Headless nobody sees the echo: the line is marked, so that it is never taken
        // shortened.
        AnswerBreak();
        if (!c.terminal->ShowsScreen()) whole = false;
        continue;
      case KeyStatus::kTimedOut:
        AnswerBreak();
        continue;
      case KeyStatus::kKey:
        AnswerBreak();
        break;
    }
    const std::vector<Edit> edits = c.editor.Feed(read.key);
    // On a terminal the line stops taking characters at its end, as the echo shows. Headless
    // nobody sees it: a line cut there would name another path, so it is never taken.
    if (c.editor.cut() && !c.terminal->ShowsScreen()) whole = false;
    for (const Edit& edit : edits) {
      switch (edit.kind) {
        case Edit::Kind::kAppend:
          c.screen.Write(std::string_view(reinterpret_cast<const char*>(&edit.ch), 1));
          break;
        case Edit::Kind::kErase:
          c.screen.EraseBack();
          break;
        case Edit::Kind::kFinish:
          c.screen.Write("\r\n");
          return {c.editor.line(), whole};
      }
    }
  }
}

void NoteForTheEndOfInput(std::string_view note) {
  Get().end_of_input_note = note;
}

void Pause(std::uint16_t ms) {
  ConsoleState& c = Get();
  Show();
  if (ms > 0) {
    c.last_pause_end = PauseEnd<Clock>(Clock::now(), c.last_pause_end, ms);
    c.terminal->WaitUntil(c.last_pause_end);
  }
  FollowTerminal();
  AnswerBreak();
}

}  // namespace console
