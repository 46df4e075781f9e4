#include "driver/driver.h"

int main(int argc, char** argv) {
  driver::RunProgram(argc, argv);
}
