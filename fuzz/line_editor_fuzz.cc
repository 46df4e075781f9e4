// Typed bytes through the key decoder and the line editor, with a time-out wherever a byte
// 0xFF stands: the line never passes 126 characters, holds no control character, and the
// echo shown on a screen adds up to the line.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/keys.h"
#include "console/line_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto charset = static_cast<console::Charset>(data[0] % 3);
  console::KeyDecoder decoder(charset);
  console::LineEditor editor;
  editor.Begin();
  std::string echoed;
  for (std::size_t i = 1; i < size; ++i) {
    const std::optional<console::Key> key =
        data[i] == 0xFF ? decoder.TimedOut() : decoder.Feed(data[i]);
    if (!key) continue;
    if (*key < 0 || *key > 255) std::abort();
    for (const console::Edit& edit : editor.Feed(*key)) {
      switch (edit.kind) {
        case console::Edit::Kind::kAppend:
          echoed += static_cast<char>(edit.ch);
          break;
        case console::Edit::Kind::kErase:
          if (echoed.empty()) std::abort();
          echoed.pop_back();
          break;
        case console::Edit::Kind::kFinish:
          if (echoed != editor.line()) std::abort();
          echoed.clear();
          editor.Begin();
          break;
      }
    }
    const std::string& line = editor.line();
    if (line.size() > console::LineEditor::kMaxLength) std::abort();
    for (const char c : line) {
      if (static_cast<std::uint8_t>(c) < 32) std::abort();
    }
    if (echoed != line) std::abort();
  }
  return 0;
}
