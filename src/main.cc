#include "console/host_file.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  driver::RunProgram(console::CommandLineArguments(argc, argv));
}
