#pragma once
// A terminal for in-process tests: keeps what the console sends, hands out queued keys, and
// does not really wait.

#include <deque>
#include <string>

#include "console/terminal.h"

namespace testing_support {

class FakeTerminal final : public console::Terminal {
 public:
  explicit FakeTerminal(bool shows = true, console::TerminalSize size = {})
      : shows_(shows), size_(size) {}

  console::TerminalSize Size() override { return size_; }
  bool Shows() const override { return shows_; }
  void Send(std::string_view bytes) override { sent_ += bytes; }
  int ReadByte(int) override {
    if (keys_.empty()) return console::kReadEnded;
    const int b = static_cast<unsigned char>(keys_.front());
    keys_.pop_front();
    return b;
  }
  void DiscardInput() override { keys_.clear(); }
  void Wait(int) override {}
  void Restore() override {}

  void Type(const std::string& bytes) { keys_.insert(keys_.end(), bytes.begin(), bytes.end()); }
  const std::string& sent() const { return sent_; }

 private:
  bool shows_;
  console::TerminalSize size_;
  std::string sent_;
  std::deque<char> keys_;
};

}  // namespace testing_support
