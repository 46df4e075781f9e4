// Job control on a POSIX terminal: the signals that carry it, and the foreground.

#include "console/job_control_posix.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>

#include "host/process.h"

namespace console {
namespace {

// How long one wait in the background may last before the break and the foreground are
// looked at again.
constexpr int kWaitSliceMs = 100;

// Signal handlers only note what happened; the program acts on it at its next step.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_resized = 0;

extern "C" void OnStopSignal(int) {
  g_stop = 1;
}
// A continue also cancels a stop that was asked for and not yet acted on.
extern "C" void OnContinueSignal(int) {
  g_stop = 0;
  g_continued = 1;
}
extern "C" void OnResizeSignal(int) {
  g_resized = 1;
}

// Without SA_RESTART, so that a wait wakes up for the signal.
void Catch(int sig, void (*handler)(int)) {
  struct sigaction act {};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;
  sigaction(sig, &act, nullptr);
}

}  // namespace

JobControl::JobControl(int fd) : fd_(fd) {
  if (!host::InheritedAsIgnored(SIGTSTP)) Catch(SIGTSTP, OnStopSignal);
  Catch(SIGCONT, OnContinueSignal);
  Catch(SIGWINCH, OnResizeSignal);
}

bool JobControl::InForeground() const {
  return tcgetpgrp(fd_) == getpgrp();
}

bool JobControl::EventsPending() {
  return g_stop || g_continued || g_resized;
}

JobControl::Noted JobControl::TakeNoted() {
  Noted noted;
  noted.stop_requested = g_stop != 0;
  noted.resized = g_resized != 0;
  noted.continued = g_continued != 0;
  g_stop = 0;
  g_resized = 0;
  g_continued = 0;
  return noted;
}

JobControl::Standing JobControl::Look() {
  if (!InForeground()) {
    background_ = true;
    return Standing::kBackground;
  }
  const bool back = background_;
  background_ = false;
  return back ? Standing::kBackInForeground : Standing::kForeground;
}

int JobControl::AwaitForeground() const {
  for (;;) {
    if (host::BreakRequested()) return host::kByteBroken;
    if (EventsPending() || InForeground()) return host::kByteInterrupted;
    poll(nullptr, 0, kWaitSliceMs);
  }
}

void JobControl::StopAsAsked() {
  host::RaiseWithItsOwnAction(SIGTSTP);
  // Here the program has been continued.
  Catch(SIGTSTP, OnStopSignal);
  g_stop = 0;
  g_continued = 0;
}

}  // namespace console
