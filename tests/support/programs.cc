/*
 * Turns each build into the options that start it and the limits the tests hold it to. Find gives
 * nothing when the path of the Windows program, of wine or of the arm64 program is empty; the
 * native build keeps the default options, where an empty program means TalquilPath().
 */
#include "support/programs.h"

#include <cstdlib>

namespace testing_support {
namespace {

// A variable set to nothing counts as unset, so it cannot be used to switch a build off.
std::string Setting(const char* variable, const char* built_in) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : built_in;
}

}  // namespace

std::optional<ProgramUnderTest> Find(Program program) {
  ProgramUnderTest found;
  switch (program) {
    case Program::kNative:
      found.name = "native";
      return found;
    case Program::kWindows: {
      const std::string exe = Setting("TALQUIL_EXE", TALQUIL_EXE_PATH);
      const std::string wine = Setting("TALQUIL_WINE", TALQUIL_WINE_PATH);
      const std::string prefix = Setting("WINEPREFIX", TALQUIL_WINEPREFIX_PATH);
      if (exe.empty() || wine.empty()) return std::nullopt;
      found.name = "windows";
      found.options.program = exe;
      found.options.launcher = wine;
      found.options.output_on_terminal = true;
      found.options.env = {{"WINEDEBUG", "-all"}};
      if (!prefix.empty()) found.options.env.emplace_back("WINEPREFIX", prefix);
      found.wait_ms = 30000;  // wine takes its time to start
      found.blinks = false;
      found.posix_paths = false;
      found.report_on_terminal = true;
      found.keeps_modes = false;
      return found;
    }
    case Program::kArm64:
      if (std::string(TALQUIL_ARM_EXE).empty()) return std::nullopt;
      found.name = "arm64";
      found.options.program = TALQUIL_ARM_EXE;
      found.options.launcher = TALQUIL_QEMU_PATH;
      found.wait_ms = 30000;
      return found;
  }
  return std::nullopt;
}

std::string BesideWindowsProgram(const ProgramUnderTest& windows, const std::string& name) {
  const std::string& exe = windows.options.program;
  // "/b/talquil.exe" keeps "/b/". Without a slash find_last_of gives npos, and npos + 1 is 0, so
  // the name comes back alone.
  return exe.substr(0, exe.find_last_of('/') + 1) + name;
}

std::string ArmSampleTool() {
  return TALQUIL_ARM_SAMPLE;
}
std::string NativeSampleTool() {
  return TALQUIL_NATIVE_SAMPLE;
}

}  // namespace testing_support
