#pragma once
// The builds of talquil the terminal tests run, each as a person would start it: this
// machine's own, the Windows build under wine, and the arm64 build under qemu-aarch64. The
// build names the other two (TALLYQUILL_WINDOWS_EXE, TALLYQUILL_ARM64_EXE); where one is not
// at hand its cases are skipped. TALQUIL_EXE and TALQUIL_WINE in the environment name another
// Windows program and wine.

#include <optional>
#include <string>

#include "support/pty_session.h"

namespace testing_support {

enum class Program { kNative, kWindows, kArm64 };

struct ProgramUnderTest {
  std::string name;
  StartOptions options;  // how to start it
  int wait_ms = 15000;   // how long a run may take: an emulated program starts slowly
  bool blinks = true;    // blinking light red blinks (the Windows console has no blink)
  bool posix_paths = true;
  bool report_on_terminal = false;  // the report shows on the terminal (wine's console)
  bool keeps_modes = true;          // the terminal's modes are checked after the run
};

/// How to run `program`, or nothing when it is not at hand.
std::optional<ProgramUnderTest> Find(Program program);

/// The Windows build's own folder's helpers (ctrl_break_helper.exe, record_lock_holder.exe):
/// the name of one beside talquil.exe.
std::string BesideWindowsProgram(const ProgramUnderTest& windows, const std::string& name);

/// The arm64 build's sample tool and this machine's, for files carried between them.
std::string ArmSampleTool();
std::string NativeSampleTool();

}  // namespace testing_support
