#include <new>

#include "driver/driver.h"
#include "ending/ending.h"
#include "host/process.h"

int main(int argc, char** argv) {
  try {
    ending::EndProgram(driver::RunProgram(host::CommandLineArguments(argc, argv)));
  } catch (const std::bad_alloc&) {
    // No allocation failure ends the program with the terminal left raw: the report for
    // "not enough memory", after the terminal is given back.
    ending::RunErrorReport(host::kOutOfMemory, ending::Unit::kConsole, __LINE__);
  }
}
