#pragma once
// A terminal for in-process tests: an ANSI terminal whose line keeps what it was sent and how
// it was handed over, and can refuse to take more as a slow line does; it hands out queued
// keys, and does not really wait.

#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "console/ansi_output.h"
#include "console/key_reader.h"
#include "console/terminal.h"
#include "host/process.h"

namespace testing_support {

/// A terminal line that takes everything at once, or nothing while it is busy.
class FakeLine final : public console::TerminalLine {
 public:
  long WriteSome(std::string_view bytes) override {
    if (busy_) return 0;
    if (copy_fd_ >= 0 && write(copy_fd_, bytes.data(), bytes.size()) < 0) copy_fd_ = -1;
    sent_ += bytes;
    sends_.emplace_back(bytes);
    return static_cast<long>(bytes.size());
  }
  void AwaitRoom(int) override {}

  void set_busy(bool busy) { busy_ = busy; }
  /// Writes what is sent to `fd` too, for a test whose program ends before it can look.
  void set_copy_fd(int fd) { copy_fd_ = fd; }
  const std::string& sent() const { return sent_; }
  const std::vector<std::string>& sends() const { return sends_; }

 private:
  bool busy_ = false;
  int copy_fd_ = -1;
  std::string sent_;
  std::vector<std::string> sends_;
};

class FakeTerminal final : public console::Terminal {
 public:
  explicit FakeTerminal(bool shows = true, console::TerminalSize size = {})
      : shows_(shows), size_(size) {}

  console::TerminalSize Size() override { return size_; }
  bool ShowsScreen() const override { return shows_; }
  void MakeRoom(int columns, int rows) override { output_.Reserve(columns, rows); }
  bool Present(const console::Screen& screen) override {
    return !shows_ || output_.Present(screen, size_.rows);
  }
  console::KeyRead ReadKey(int timeout_ms) override {
    return reader_.Read(timeout_ms, [this](int) {
      if (keys_.empty()) return host::kByteEnded;
      const int b = static_cast<unsigned char>(keys_.front());
      keys_.pop_front();
      return b;
    });
  }
  void DiscardInput() override { keys_.clear(); }
  void WaitUntil(host::Clock::time_point deadline) override {
    ++waits_;
    if (!sleeps_) return;
    waited_.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - host::Clock::now()));
    std::this_thread::sleep_until(deadline);
  }
  console::TerminalEvents TakeEvents() override { return {}; }
  void Suspend() override {}
  void Finish(const console::Screen& screen) override { (void)Present(screen); }

  /// A terminal that cannot take more now, as a slow line is while it drains.
  void set_busy(bool busy) { line_.set_busy(busy); }
  void set_copy_fd(int fd) { line_.set_copy_fd(fd); }
  void Type(const std::string& bytes) { keys_.insert(keys_.end(), bytes.begin(), bytes.end()); }
  /// Everything sent, and each piece as it was handed over.
  const std::string& sent() const { return line_.sent(); }
  const std::vector<std::string>& sends() const { return line_.sends(); }
  /// How many pauses the console waited.
  int waits() const { return waits_; }
  /// Makes each wait really wait, and note how long it was asked to wait.
  void set_sleeps(bool sleeps) { sleeps_ = sleeps; }
  const std::vector<std::chrono::microseconds>& waited() const { return waited_; }

 private:
  bool shows_;
  console::TerminalSize size_;
  FakeLine line_;
  console::AnsiOutput output_{line_, console::Charset::kUtf8};
  console::KeyReader reader_{console::Charset::kUtf8};
  std::deque<char> keys_;
  int waits_ = 0;
  bool sleeps_ = false;
  std::vector<std::chrono::microseconds> waited_;
};

}  // namespace testing_support
