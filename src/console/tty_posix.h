#pragma once
// The terminal on a descriptor, as a screen and a keyboard: raw mode and the modes to give
// back, its size, the screen presented without ever waiting, typed bytes and keys. It knows
// nothing of process groups: whether the program may touch the terminal now is for its owner
// to say (see job_control_posix.h).

#include <termios.h>

#include <functional>
#include <string_view>

#include "console/ansi_output.h"
#include "console/cp437.h"
#include "console/key_reader.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "host/process.h"

namespace console {

// The terminal's descriptor as a line: writes that never wait.
class TtyLine final : public TerminalLine {
 public:
  explicit TtyLine(int fd) : fd_(fd) {}
  long WriteSome(std::string_view bytes) override;
  void AwaitRoom(int ms) override;

 private:
  // Acts on an answer: true when it drew the screen on black.
  bool Heard(const TerminalAnswer& answer);
  // Reads what the terminal sent, waiting for none, into the key reader; false once the line
  // is gone.
  bool HearWaiting();

  int fd_;
};

class Tty {
 public:
  /// The terminal open on `fd`, which this owns and closes, in the modes `saved`; typed and
  /// shown text is in `charset`.
  Tty(int fd, const termios& saved, Charset charset);
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  ~Tty();

  /// The terminal's size; the standard 80 by 25 when it reports none.
  TerminalSize Size();
  /// True once the terminal went away (a hung-up line): nothing is shown or read any more.
  bool gone() const { return output_.gone(); }
  void MakeRoom(int columns, int rows) { output_.Reserve(columns, rows); }
  /// See AnsiOutput::Present.
  bool Present(const Screen& screen) { return output_.Present(screen, rows_); }
  /// Forgets what the terminal shows, so that the next Present paints it all.
  void Invalidate() { output_.Invalidate(); }
  /// Sends what the terminal takes now of the output held; true while some stays held.
  bool SendHeld() { return output_.SendHeld(); }
  /// Waits at most `ms` for the terminal to take more output.
  void AwaitRoom(int ms) { line_.AwaitRoom(ms); }
  /// Sends what is held until the terminal has taken it all or `stop` says so.
  void Drain(const std::function<bool()>& stop);

  /// The next typed key, its bytes from `read_byte` (see KeyReader::Read). The terminal's
  /// answers read meanwhile are acted on: kInterrupted when one says the background is light,
  /// so that the screen is drawn again on the PC's black.
  KeyRead ReadKey(int timeout_ms, const std::function<int(int)>& read_byte);
  /// The next typed byte, waiting at most `timeout_ms` (negative: no limit) while held output
  /// goes out; `interrupted()` returning true ends the wait (see host::ReadByteFrom).
  int ReadByte(int timeout_ms, const std::function<bool()>& interrupted);
  /// Drops keys typed but not yet read.
  void DiscardInput();
  /// Asks the terminal the colour of its background (see background_reply.h), without waiting
  /// for its answers: they are read among the keys whenever they come, and one that says the
  /// background is light draws the screen on the PC's black from then on.
  void AskBackground();
  /// True while the answers to the question are owed: until they came, or, from a terminal
  /// that has said nothing of them, for a while at most.
  bool AwaitingAnswers();
  /// Until `deadline`, while the answers are owed, hears what the terminal sends as held
  /// output goes out: answers are acted on, keys kept for ReadKey, in order. Once the answers
  /// are in, the rest of the input is left alone (it is the shell's after a pass). `stop()`
  /// returning true ends it.
  void Listen(host::Clock::time_point deadline, const std::function<bool()>& stop);
  /// Waits for the answers still owed, until the question's deadline: a run that ends sooner
  /// leaves no answer for the shell to read; a longer one waits for nothing.
  void AwaitAnswers(const std::function<bool()>& stop) { Listen(answers_due_, stop); }
  /// Draws the screen on the PC's black from now on.
  void DrawOnBlack();

  /// Raw mode: keys one by one, unechoed and untranslated, Ctrl-C the break key. The modes to
  /// give back are the ones the terminal has when it is first taken.
  void TakeRawMode();
  /// The terminal's own colors and the modes it had when the program took it, at once,
  /// without waiting for it to drain.
  void TakeShellModes();
  /// Gives up the output held: the program is ending.
  void Drop() { output_.Drop(); }

 private:
  // Acts on an answer: true when it drew the screen on black.
  bool Heard(const TerminalAnswer& answer);
  // Reads what the terminal sent, waiting for none, into the key reader; false once the line
  // is gone.
  bool HearWaiting();

  int fd_;
  termios saved_;
  TtyLine line_;
  AnsiOutput output_;
  KeyReader keys_;
  int rows_ = TerminalSize{}.rows;
  bool raw_taken_ = false;
  bool on_black_ = false;
  // When the answers to the question are due: a terminal that answers later is slow, or
  // answers nothing.
  host::Clock::time_point answers_due_;
  // When the answers are owed no longer: a terminal that has not answered by then answers
  // nothing.
  host::Clock::time_point answers_given_up_;
  // An answer to the question came: the rest is owed until it comes.
  bool began_to_answer_ = false;
  bool input_gone_ = false;
};

}  // namespace console
