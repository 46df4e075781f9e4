#pragma once
// The controlling terminal's job control, as the program follows it: the stop it asks for
// (SIGTSTP), the continue after a stop (SIGCONT) and a new window size (SIGWINCH), each noted
// by a signal handler and acted on at the program's next step; whose foreground the terminal
// is; and the program running on in the background after `bg`, where it must leave the
// terminal alone: no mode change, no output, no stop.

namespace console {

class JobControl {
 public:
  /// What the signal handlers noted since the last look.
  struct Noted {
    bool stop_requested = false;
    bool resized = false;
    bool continued = false;
  };
  /// Where the program stands after a look at the terminal's foreground.
  enum class Standing {
    kBackground,        // another process group holds the terminal
    kForeground,        // the program holds it, as it did
    kBackInForeground,  // the program holds it again, after a time in the background
  };

  /// Follows the job control of the terminal on `fd`, which stays the caller's: from here on
  /// a stop asked for from outside (unless the program was started with it ignored), a
  /// continue and a resize are noted.
  explicit JobControl(int fd);

  /// True while the program's process group is the terminal's foreground.
  bool InForeground() const;
  /// True from a continue into the background until a look finds the program in the
  /// foreground again.
  bool background() const { return background_; }
  /// True when a signal was noted that has not been looked at yet.
  static bool EventsPending();
  /// What was noted since the last look, forgotten now.
  static Noted TakeNoted();
  /// Looks whose foreground the terminal is now, and so whether the program may take it.
  Standing Look();
  /// In the background, where keys cannot be read: waits, without stopping and without a time
  /// limit, for the foreground or a noted signal (host::kByteInterrupted) or a break
  /// (host::kByteBroken).
  int AwaitForeground() const;
  /// Stops the program as job control asked, and returns once it is continued; what was noted
  /// meanwhile is forgotten, and a stop is noted again from here on.
  static void StopAsAsked();

 private:
  int fd_;
  bool background_ = false;
};

}  // namespace console
