// The terminal of a run without one (cron, a script, a background start): the screen lives in
// memory only, keys come from standard input as UTF-8, and the pauses still keep their pace.

#include <memory>

#include "console/cp437.h"
#include "console/key_reader.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "host/process.h"

namespace console {
namespace {

class HeadlessTerminal final : public Terminal {
 public:
  TerminalSize Size() override { return {}; }
  bool ShowsScreen() const override { return false; }
  void MakeRoom(int, int) override {}
  bool Present(const Screen&) override { return true; }
  KeyRead ReadKey(int timeout_ms) override {
    return keys_.Read(timeout_ms, [](int ms) { return host::ReadStandardInputByte(ms); });
  }
  void DiscardInput() override {}
  void WaitUntil(host::Clock::time_point deadline) override { host::SleepUntil(deadline); }
  TerminalEvents TakeEvents() override { return {}; }
  void Suspend() override {}
  void Finish(const Screen&) override {}

 private:
  KeyReader keys_{Charset::kUtf8};
};

}  // namespace

std::unique_ptr<Terminal> OpenHeadlessTerminal() {
  return std::make_unique<HeadlessTerminal>();
}

}  // namespace console
