#pragma once
// A terminal for in-process tests: keeps what the console sends and how it was handed over,
// hands out queued keys, and does not really wait.

#include <deque>
#include <string>
#include <vector>

#include "console/terminal.h"

namespace testing_support {

class FakeTerminal final : public console::Terminal {
 public:
  explicit FakeTerminal(bool shows = true, console::TerminalSize size = {})
      : shows_(shows), size_(size) {}

  console::TerminalSize Size() override { return size_; }
  bool ShowsScreen() const override { return shows_; }
  console::Charset charset() const override { return console::Charset::kUtf8; }
  void Send(std::string_view bytes) override {
    sent_ += bytes;
    sends_.emplace_back(bytes);
  }
  bool Busy() override { return busy_; }
  void Drain() override {}
  int ReadByte(int) override {
    if (keys_.empty()) return console::kReadEnded;
    const int b = static_cast<unsigned char>(keys_.front());
    keys_.pop_front();
    return b;
  }
  void DiscardInput() override { keys_.clear(); }
  void Wait(int) override { ++waits_; }
  console::TerminalEvents TakeEvents() override { return {}; }
  void Suspend() override {}
  void Restore() override {}

  /// A terminal that cannot take more now, as a slow line is while it drains.
  void set_busy(bool busy) { busy_ = busy; }
  void Type(const std::string& bytes) { keys_.insert(keys_.end(), bytes.begin(), bytes.end()); }
  /// Everything sent, and each piece as it was handed over.
  const std::string& sent() const { return sent_; }
  const std::vector<std::string>& sends() const { return sends_; }
  /// How many pauses the console waited.
  int waits() const { return waits_; }

 private:
  bool shows_;
  console::TerminalSize size_;
  std::string sent_;
  std::vector<std::string> sends_;
  std::deque<char> keys_;
  int waits_ = 0;
  bool busy_ = false;
};

}  // namespace testing_support
