#include <new>

#include "console/ending.h"
#include "console/host_file.h"
#include "console/io_status.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  try {
    driver::RunProgram(console::CommandLineArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    // No allocation failure ends the program with the terminal left raw: the report for
    // "not enough memory", after the terminal is given back.
    console::RunErrorReport(console::kOutOfMemory,
                            static_cast<std::uint16_t>(console::Unit::kConsole), __LINE__);
  }
}
