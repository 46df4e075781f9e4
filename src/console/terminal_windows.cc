// The one place that knows the Win32 console: its modes, its cells, its key events, its size,
// and the control handler that turns Ctrl-C, Ctrl-Break and closing the window into a break.
// The screen model's changed cells are written into the console's own cells, whose attributes
// are the PC colours themselves; consoles that keep their own screen (wine's, on a terminal)
// then show them however their terminal needs. Typed characters are handed on as UTF-8.

#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/pace.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#include "console/terminal.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitSliceMs = 100;

volatile LONG g_break = 0;
HANDLE g_break_event = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&g_break, 1);
      if (g_break_event) SetEvent(g_break_event);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // The window goes: give the program a moment to give the console back and end.
      InterlockedExchange(&g_break, 1);
      if (g_break_event) SetEvent(g_break_event);
      Sleep(2000);
      return TRUE;
    default:
      return FALSE;
  }
}

bool Broken() {
  return InterlockedCompareExchange(&g_break, 0, 0) != 0;
}

// Waits until `deadline`, or until a break comes, with a timer finer than the clock's tick.
void SleepUntil(Clock::time_point deadline) {
  static HANDLE timer = [] {
    HANDLE fine = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS);
    if (fine != nullptr) return fine;
    // Older systems: a plain timer, with the clock's tick made 1 ms for the program's run.
    timeBeginPeriod(1);
    return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  while (!Broken()) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    const auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100;
    if (timer != nullptr) {
      LARGE_INTEGER due{};
      due.QuadPart = -static_cast<LONGLONG>(units > 0 ? units : 1);  // relative, 100 ns units
      SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
      const HANDLE both[2] = {timer, g_break_event};
      WaitForMultipleObjects(g_break_event ? 2 : 1, both, FALSE, INFINITE);
    } else {
      Sleep(1);
    }
  }
}

Clock::time_point PausedUntil(int ms) {
  static Clock::time_point last;
  last = PauseEnd<Clock>(Clock::now(), last, ms);
  return last;
}

class ConsoleTerminal final : public Terminal {
 public:
  ConsoleTerminal(HANDLE in, HANDLE out, DWORD in_mode) : in_(in), out_(out), in_mode_(in_mode) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(out_, &info)) attributes_ = info.wAttributes;
    // Keys one by one, unechoed; Ctrl-C as a key, so that it is seen as the break key here.
    SetConsoleMode(in_, ENABLE_WINDOW_INPUT);
  }
  ~ConsoleTerminal() override { Restore(); }

  TerminalSize Size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return {};
    return {info.srWindow.Right - info.srWindow.Left + 1,
            info.srWindow.Bottom - info.srWindow.Top + 1};
  }
  bool ShowsScreen() const override { return true; }
  Charset charset() const override { return Charset::kUtf8; }
  bool DrawsCells() const override { return true; }
  void Draw(Screen& screen) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const SHORT left = info.srWindow.Left;
    const SHORT top = info.srWindow.Top;
    // The background is the console's own; only the foreground is the program's.
    const WORD background = attributes_ & 0xF0;
    const bool everything = !drawn_;
    drawn_ = true;
    std::vector<CHAR_INFO> cells;
    for (int y = 0; y < screen.rows(); ++y) {
      const RowChange change = everything ? RowChange{0, screen.columns()} : screen.ChangeOf(y);
      if (change.empty()) continue;
      cells.assign(static_cast<std::size_t>(change.end - change.first), CHAR_INFO{});
      for (int x = change.first; x < change.end; ++x) {
        const Cell& cell = screen.At(x, y);
        CHAR_INFO& shown = cells[static_cast<std::size_t>(x - change.first)];
        shown.Char.UnicodeChar = static_cast<WCHAR>(Cp437Glyph(cell.ch));
        shown.Attributes = background | cell.attr.foreground;
      }
      const COORD size{static_cast<SHORT>(cells.size()), 1};
      SMALL_RECT area{static_cast<SHORT>(left + change.first), static_cast<SHORT>(top + y),
                      static_cast<SHORT>(left + change.end - 1), static_cast<SHORT>(top + y)};
      WriteConsoleOutputW(out_, cells.data(), size, COORD{0, 0}, &area);
    }
    screen.TakeChanges();
    SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left + screen.cursor_x()),
                                         static_cast<SHORT>(top + screen.cursor_y())});
    if (screen.bell_count() != bells_) {
      bells_ = screen.bell_count();
      MessageBeep(MB_OK);
    }
  }
  void Send(std::string_view) override {}
  bool Busy() override { return false; }
  void Drain() override {}
  int ReadByte(int timeout_ms) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
      if (Broken()) return kReadBroken;
      if (resized_) return kReadInterrupted;
      if (!typed_.empty()) {
        const auto b = static_cast<unsigned char>(typed_.front());
        typed_.erase(0, 1);
        return b;
      }
      DWORD slice = kWaitSliceMs;
      if (timeout_ms >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return kReadTimedOut;
        if (left < slice) slice = static_cast<DWORD>(left);
      }
      if (WaitForSingleObject(in_, slice) != WAIT_OBJECT_0) continue;
      INPUT_RECORD record{};
      DWORD n = 0;
      if (!ReadConsoleInputW(in_, &record, 1, &n)) return kReadEnded;
      if (n == 1) Take(record);
    }
  }
  void DiscardInput() override {
    FlushConsoleInputBuffer(in_);
    typed_.clear();
  }
  void Wait(int ms) override { SleepUntil(PausedUntil(ms)); }
  TerminalEvents TakeEvents() override {
    // Resizing shows as an input event, which is looked at whenever keys are read.
    LookAtInput();
    TerminalEvents events;
    events.resized = resized_;
    resized_ = false;
    return events;
  }
  void Suspend() override {}
  void Restore() override {
    if (restored_) return;
    restored_ = true;
    SetConsoleMode(in_, in_mode_);
    SetConsoleTextAttribute(out_, attributes_);
  }

 private:
  // Takes what waits in the console's input without waiting: key events as typed bytes,
  // size changes as a note.
  void LookAtInput() {
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(in_, &waiting) && waiting > 0) {
      INPUT_RECORD record{};
      DWORD n = 0;
      if (!ReadConsoleInputW(in_, &record, 1, &n) || n == 0) return;
      Take(record);
    }
  }

  void Take(const INPUT_RECORD& record) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized_ = true;
      return;
    }
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const wchar_t c = key.uChar.UnicodeChar;
    if (c == 3) {
      // Ctrl-C typed: the break key.
      InterlockedExchange(&g_break, 1);
      return;
    }
    // Keys without a character (arrows, function keys) are no keys to the program.
    if (c == 0) return;
    for (WORD i = 0; i < (key.wRepeatCount ? key.wRepeatCount : 1); ++i) {
      AppendUtf8(static_cast<char32_t>(c), typed_);
    }
  }

  HANDLE in_;
  HANDLE out_;
  DWORD in_mode_;
  WORD attributes_ = 0x07;
  bool drawn_ = false;
  std::uint64_t bells_ = 0;
  std::string typed_;
  bool resized_ = false;
  bool restored_ = false;
};

// No console: a service, a scheduled task, redirected handles. Keys come from standard input.
class HeadlessTerminal final : public Terminal {
 public:
  TerminalSize Size() override { return {}; }
  bool ShowsScreen() const override { return false; }
  Charset charset() const override { return Charset::kUtf8; }
  void Send(std::string_view) override {}
  bool Busy() override { return false; }
  void Drain() override {}
  int ReadByte(int timeout_ms) override {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return kReadEnded;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
      if (Broken()) return kReadBroken;
      if (GetFileType(in) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return kReadEnded;
        if (available == 0) {
          if (timeout_ms >= 0 && Clock::now() >= deadline) return kReadTimedOut;
          Sleep(10);
          continue;
        }
      }
      unsigned char b = 0;
      DWORD n = 0;
      if (!ReadFile(in, &b, 1, &n, nullptr) || n == 0) return kReadEnded;
      return b;
    }
  }
  void DiscardInput() override {}
  void Wait(int ms) override { SleepUntil(PausedUntil(ms)); }
  TerminalEvents TakeEvents() override { return {}; }
  void Suspend() override {}
  void Restore() override {}
};

}  // namespace

std::unique_ptr<Terminal> OpenTerminal() {
  g_break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD out_mode = 0;
  DWORD in_mode = 0;
  // A console of the program's own needs both handles, and both must be console handles.
  if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(out, &out_mode) || !GetConsoleMode(in, &in_mode)) {
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    return std::make_unique<HeadlessTerminal>();
  }
  return std::make_unique<ConsoleTerminal>(in, out, in_mode);
}

bool BreakRequested() {
  return Broken();
}

}  // namespace console
