// The system's own terminal on POSIX: the controlling terminal (/dev/tty), as a screen and a
// keyboard (tty_posix.h) that follows the terminal's job control (job_control_posix.h), and
// the locale's character set.

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "console/background_reply.h"
#include "console/cp437.h"
#include "console/job_control_posix.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/tty_posix.h"
#include "host/process.h"

namespace console {
namespace {

using host::Clock;

// A character set's name as the locale gives it, reduced for comparing: "UTF-8", "utf8" and
// "UTF8" are one.
std::string Reduced(const char* name) {
  std::string reduced;
  for (const char* c = name; c && *c; ++c) {
    if (*c != '-' && *c != '_') {
      reduced += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
  }
  return reduced;
}

// The character set of the locale the program runs in. A locale that is named but not
// installed here (a name an SSH client passed on, say) still says its character set in its
// name, as en_US.UTF-8 does.
Charset LocaleCharset() {
  std::string name;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    name = Reduced(nl_langinfo(CODESET));
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      const std::string locale = Reduced(value);
      const std::size_t dot = locale.find('.');
      if (dot != std::string::npos) name = locale.substr(dot + 1, locale.find('@') - dot - 1);
      break;
    }
  }
  if (name == "UTF8") return Charset::kUtf8;
  if (name == "ISO88591") return Charset::kLatin1;
  return Charset::kAscii;
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int fd, const termios& saved, Charset charset)
      : tty_(fd, saved, charset), jobs_(fd) {
    tty_.TakeRawMode();
    // On a light terminal the PC's bright colours would hardly show on its own background:
    // the screen is drawn on the PC's black, as the board's own screen shows it. Where the
    // environment does not say which it is, the terminal is asked, and the screen drawn at once
    // on its own background until it answers.
    const std::optional<bool> light =
        KnownBackground(std::getenv("COLORFGBG"), std::getenv("TERM"));
    if (!light) {
      tty_.AskBackground();
    } else if (*light) {
      tty_.DrawOnBlack();
    }
  }

  TerminalSize Size() override { return tty_.Size(); }
  bool ShowsScreen() const override { return !tty_.gone() && !jobs_.background(); }
  void MakeRoom(int columns, int rows) override { tty_.MakeRoom(columns, rows); }

  bool Present(const Screen& screen) override {
    // In the background nothing is shown: once in the foreground again all is repainted.
    return !ShowsScreen() || tty_.Present(screen);
  }
  KeyRead ReadKey(int timeout_ms) override {
    if (tty_.gone()) return {KeyStatus::kEnded};
    return tty_.ReadKey(timeout_ms, [this](int ms) {
      // Keys cannot be read in the background: there the read waits for the foreground. In
      // the foreground a terminal event ends the wait.
      if (jobs_.background()) return jobs_.AwaitForeground();
      return tty_.ReadByte(ms, [] { return JobControl::EventsPending(); });
    });
  }
  void DiscardInput() override {
    // A flush from the background would stop the program (SIGTTOU); there the typed keys are
    // the shell's anyway.
    if (OwnsTerminal()) tty_.DiscardInput();
  }
  void WaitUntil(Clock::time_point deadline) override {
    // While the terminal's answers are owed, they are listened for: one may come during a
    // pass. Held bytes go out while the program waits anyway.
    if (!jobs_.background()) tty_.Listen(deadline, [] { return host::BreakRequested(); });
    while (!jobs_.background() && tty_.SendHeld() && !host::BreakRequested()) {
      const int left = host::MsUntil(deadline);
      if (left == 0) return;
      tty_.AwaitRoom(left);
    }
    host::SleepUntil(deadline);
  }
  TerminalEvents TakeEvents() override {
    const JobControl::Noted noted = JobControl::TakeNoted();
    bool continued = noted.continued;
    if (continued || jobs_.background()) continued = FollowForeground() || continued;
    // Whatever the terminal showed is unknown after a continue or a resize.
    if (continued || noted.resized) tty_.Invalidate();
    return {noted.stop_requested, noted.resized};
  }
  void Suspend() override {
    // The shell's modes at once, without waiting for a terminal that may not drain: what is
    // held stays held. The answers still owed are awaited first, up to the question's
    // deadline, as at the end: the stopped program leaves the terminal to the shell, which
    // would read them as typed text.
    if (!jobs_.background() && !tty_.gone()) {
      tty_.AwaitAnswers([] { return host::BreakRequested(); });
      tty_.TakeShellModes();
    }
    JobControl::StopAsAsked();
    (void)FollowForeground();
    tty_.Invalidate();
  }
  void Finish(const Screen& screen) override {
    if (finished_) return;
    finished_ = true;
    // A break that came with a continue in the background ends the program before it has
    // seen that it was continued: the terminal's foreground tells.
    if (ShowsScreen() && jobs_.InForeground()) {
      const auto stop = [] { return host::BreakRequested(); };
      // The answers still owed are awaited first, up to the question's deadline, so that none
      // is left for the shell to read, and a light one still draws the last screen on black.
      tty_.AwaitAnswers(stop);
      tty_.Drain(stop);
      (void)tty_.Present(screen);
      tty_.Drain(stop);
    }
    GiveBack();
  }

 private:
  // True while the program may write on the terminal and change its modes: not continued in
  // the background, and its process group the terminal's foreground now.
  bool OwnsTerminal() const { return !jobs_.background() && !tty_.gone() && jobs_.InForeground(); }

  // Continued, the program takes the terminal only while its process group is in the
  // terminal's foreground (fg); continued in the background (bg), it goes on without the
  // terminal. Once in the foreground again it takes raw mode; true when it comes back from
  // the background, and so must repaint the whole screen.
  bool FollowForeground() {
    if (tty_.gone()) return false;
    const JobControl::Standing standing = jobs_.Look();
    if (standing == JobControl::Standing::kBackground) return false;
    // Whatever stopped the program, the shell may have put its own modes on the terminal.
    tty_.TakeRawMode();
    return standing == JobControl::Standing::kBackInForeground;
  }

  // The terminal's own colors and modes again, without waiting for it to drain. In the
  // background the shell holds the terminal in its own modes, and touching them would stop
  // the program.
  void GiveBack() {
    if (given_back_ || jobs_.background() || !jobs_.InForeground()) return;
    given_back_ = true;
    tty_.TakeShellModes();
    // What the terminal could not take at once is given up: the program is ending.
    tty_.Drop();
  }

  Tty tty_;
  JobControl jobs_;
  bool finished_ = false;
  bool given_back_ = false;
  // Gives the terminal back as it goes, the last member made and the first let go: also when
  // its making fails after raw mode was taken (an allocation while the terminal is asked its
  // background), where no destructor of the terminal's own would run.
  struct GivenBackAsItGoes {
    PosixTerminal& terminal;
    ~GivenBackAsItGoes() { terminal.GiveBack(); }
  } given_back_as_it_goes_{*this};
};

}  // namespace

std::unique_ptr<Terminal> OpenSystemTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  termios saved{};
  // A program started in the background must not stop when it takes the terminal, so it runs
  // headless there.
  if (tcgetattr(fd, &saved) != 0 || tcgetpgrp(fd) != getpgrp()) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixTerminal>(fd, saved, LocaleCharset());
}

std::optional<Charset> StreamCharset() {
  // Asked for every name of a preview: the locale is looked at once.
  static const Charset kCharset = LocaleCharset();
  return kCharset;
}

}  // namespace console
