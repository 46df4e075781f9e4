// talquil: hands the arguments to the driver and ends with the status it returns.

#include "driver/driver.h"
#include "host/process.h"

int main(int argc, char** argv) {
  driver::RunToTheEnd([&] { return driver::RunProgram(host::CommandLineArguments(argc, argv)); });
}
