// The one place that knows the Win32 console: its modes, its cells, its key events and its
// size. The screen model's changed cells are written into the console's own cells, whose
// attributes are the PC colours themselves; consoles that keep their own screen (wine's, on a
// terminal) then show them however their terminal needs. Typed characters go straight from
// UTF-16 to the PC character set.

#include <windows.h>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/terminal.h"
#include "host/process.h"

namespace console {
namespace {

using host::Clock;

constexpr int kWaitSliceMs = 100;

// A typed UTF-16 character as the program's key: the PC character set's byte, the line
// editor's control keys, or nothing when the PC character set cannot hold it.
std::optional<Key> KeyOf(wchar_t c) {
  if (c == 13 || c == 10) return kKeyEnter;
  if (c == 127) return kKeyBackspace;
  if (c < 0x80) return static_cast<Key>(c);
  const std::optional<std::uint8_t> b = Cp437ByteOf(static_cast<char32_t>(c));
  if (!b) return std::nullopt;
  return static_cast<Key>(*b);
}

class ConsoleTerminal final : public Terminal {
 public:
  ConsoleTerminal(HANDLE in, HANDLE out, DWORD in_mode) : in_(in), out_(out), in_mode_(in_mode) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(out_, &info)) attributes_ = info.wAttributes;
    // Keys one by one, unechoed; Ctrl-C as a key, so that it is seen as the break key here.
    SetConsoleMode(in_, ENABLE_WINDOW_INPUT);
  }
  ~ConsoleTerminal() override {
    GiveBack();
    CloseHandle(in_);
    CloseHandle(out_);
  }

  TerminalSize Size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return {};
    return {info.srWindow.Right - info.srWindow.Left + 1,
            info.srWindow.Bottom - info.srWindow.Top + 1};
  }
  bool ShowsScreen() const override { return true; }
  void MakeRoom(int columns, int) override { cells_.reserve(static_cast<std::size_t>(columns)); }
  bool Present(const Screen& screen) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // A console that tells nothing of itself now: the changes stay for the next update.
    if (!GetConsoleScreenBufferInfo(out_, &info)) return false;
    const SHORT left = info.srWindow.Left;
    const SHORT top = info.srWindow.Top;
    // The background is the console's own; only the foreground is the program's.
    const WORD background = attributes_ & 0xF0;
    const bool everything = !drawn_;
    drawn_ = true;
    for (int y = 0; y < screen.rows(); ++y) {
      const RowChange change = everything ? RowChange{0, screen.columns()} : screen.ChangeOf(y);
      if (change.empty()) continue;
      cells_.assign(static_cast<std::size_t>(change.end - change.first), CHAR_INFO{});
      for (int x = change.first; x < change.end; ++x) {
        const Cell& cell = screen.At(x, y);
        CHAR_INFO& shown = cells_[static_cast<std::size_t>(x - change.first)];
        shown.Char.UnicodeChar = static_cast<WCHAR>(Cp437Glyph(cell.ch));
        shown.Attributes = background | cell.attr.foreground;
      }
      const COORD size{static_cast<SHORT>(cells_.size()), 1};
      SMALL_RECT area{static_cast<SHORT>(left + change.first), static_cast<SHORT>(top + y),
                      static_cast<SHORT>(left + change.end - 1), static_cast<SHORT>(top + y)};
      WriteConsoleOutputW(out_, cells_.data(), size, COORD{0, 0}, &area);
    }
    SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left + screen.cursor_x()),
                                         static_cast<SHORT>(top + screen.cursor_y())});
    if (screen.bell_count() != bells_) {
      bells_ = screen.bell_count();
      MessageBeep(MB_OK);
    }
    return true;
  }
  KeyRead ReadKey(int timeout_ms) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
      if (host::BreakRequested()) return {KeyStatus::kBroken};
      if (resized_) return {KeyStatus::kInterrupted};
      if (!typed_.empty()) {
        const KeyRead key = typed_.front();
        typed_.pop_front();
        return key;
      }
      DWORD slice = kWaitSliceMs;
      if (timeout_ms >= 0) {
        const int left = host::MsUntil(deadline);
        if (left == 0) return {KeyStatus::kTimedOut};
        if (static_cast<DWORD>(left) < slice) slice = static_cast<DWORD>(left);
      }
      if (WaitForSingleObject(in_, slice) != WAIT_OBJECT_0) continue;
      INPUT_RECORD record{};
      DWORD n = 0;
      if (!ReadConsoleInputW(in_, &record, 1, &n)) return {KeyStatus::kEnded};
      if (n == 1) Take(record);
    }
  }
  void DiscardInput() override {
    FlushConsoleInputBuffer(in_);
    typed_.clear();
  }
  void WaitUntil(Clock::time_point deadline) override { host::SleepUntil(deadline); }
  TerminalEvents TakeEvents() override {
    // Resizing shows as an input event, which is looked at whenever keys are read.
    LookAtInput();
    TerminalEvents events;
    events.resized = resized_;
    resized_ = false;
    return events;
  }
  void Suspend() override {}
  void Finish(const Screen& screen) override {
    if (given_back_) return;
    (void)Present(screen);
    GiveBack();
  }

 private:
  void GiveBack() {
    if (given_back_) return;
    given_back_ = true;
    SetConsoleMode(in_, in_mode_);
    SetConsoleTextAttribute(out_, attributes_);
  }

  // Takes what waits in the console's input without waiting: key events as keys, size
  // changes as a note.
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
      host::RequestBreak();
      return;
    }
    // Keys without a character (arrows, function keys) are no keys to the program.
    if (c == 0) return;
    const std::optional<Key> typed = KeyOf(c);
    const KeyRead read = typed ? KeyRead{KeyStatus::kKey, *typed} : KeyRead{KeyStatus::kDropped};
    for (WORD i = 0; i < (key.wRepeatCount ? key.wRepeatCount : 1); ++i) typed_.push_back(read);
  }

  HANDLE in_;
  HANDLE out_;
  DWORD in_mode_;
  WORD attributes_ = 0x07;
  bool drawn_ = false;
  std::uint64_t bells_ = 0;
  std::vector<CHAR_INFO> cells_;
  std::deque<KeyRead> typed_;
  bool resized_ = false;
  bool given_back_ = false;
};

}  // namespace

std::unique_ptr<Terminal> OpenSystemTerminal() {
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
    return nullptr;
  }
  return std::make_unique<ConsoleTerminal>(in, out, in_mode);
}

std::optional<Charset> StreamCharset() {
  return std::nullopt;
}

}  // namespace console
