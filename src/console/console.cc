#include "console/console.h"

#include <optional>

#include "console/keys.h"
#include "console/line_editor.h"
#include "console/renderer.h"

namespace console {
namespace {

struct ConsoleState {
  ConsoleState(std::unique_ptr<Terminal> t, TerminalSize size)
      : terminal(std::move(t)), screen(size.columns, size.rows) {}
  std::unique_ptr<Terminal> terminal;
  Screen screen;
  Renderer renderer;
  KeyDecoder keys;
  LineEditor editor;
};

std::optional<ConsoleState> g_console;

ConsoleState& Get() {
  if (!g_console) StartConsole();
  return *g_console;
}

void Show() {
  ConsoleState& c = Get();
  if (!c.terminal->Shows()) return;
  const std::string bytes = c.renderer.Update(c.screen);
  if (!bytes.empty()) c.terminal->Send(bytes);
}

[[noreturn]] void ActOnBreak() {
  ConsoleState& c = Get();
  c.terminal->DiscardInput();
  c.screen.Write("^C\r\n");
  EndProgram(kBreakStatus);
}

void WriteChecked(std::string_view bytes) {
  Get().screen.Write(bytes);
  if (BreakRequested()) ActOnBreak();
}

}  // namespace

void StartConsole() {
  StartConsole(OpenTerminal());
}

void StartConsole(std::unique_ptr<Terminal> terminal) {
  TerminalSize size = terminal->Size();
  // A terminal that reports no usable size gets the standard 80 by 25 text screen.
  if (size.columns < 1 || size.rows < 1 || size.columns > 1000 || size.rows > 1000) size = {};
  g_console.emplace(std::move(terminal), size);
}

void StopConsole() {
  if (!g_console) return;
  Show();
  g_console->terminal->Restore();
}

const Screen& CurrentScreen() {
  return Get().screen;
}

void ClearScreen() {
  Get().screen.Clear();
}
void SetTextColor(std::uint8_t colour) {
  Get().screen.SetColour(colour);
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

std::string ReadLine() {
  ConsoleState& c = Get();
  c.editor.Begin();
  for (;;) {
    Show();
    const int got = c.terminal->ReadByte(c.keys.Pending() ? KeyDecoder::kSequenceWaitMs : -1);
    if (got == kReadBroken || got == kReadEnded) ActOnBreak();
    const std::optional<Key> key =
        got == kReadTimedOut ? c.keys.TimedOut() : c.keys.Feed(static_cast<std::uint8_t>(got));
    if (BreakRequested()) ActOnBreak();
    if (!key) continue;
    for (const Edit& edit : c.editor.Feed(*key)) {
      switch (edit.kind) {
        case Edit::Kind::kAppend:
          c.screen.Write(std::string_view(reinterpret_cast<const char*>(&edit.ch), 1));
          break;
        case Edit::Kind::kErase:
          c.screen.EraseBack();
          break;
        case Edit::Kind::kFinish:
          c.screen.Write("\r\n");
          return c.editor.line();
      }
    }
  }
}

void Pause(std::uint16_t ms) {
  Show();
  if (ms > 0) Get().terminal->Wait(ms);
}

}  // namespace console
