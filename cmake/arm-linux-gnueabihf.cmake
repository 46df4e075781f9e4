# Cross-compiles for 32-bit Raspberry Pi OS (armhf: ARMv7, hard float) with Debian's cross
# compiler, into statically linked programs that run on any such system. CTest runs what it
# builds under qemu-arm (Debian's qemu-user).
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program, the tests too, linked statically: the emulator then needs no ARM libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(TALLYQUILL_QEMU NAMES qemu-arm NO_CMAKE_FIND_ROOT_PATH)
if(TALLYQUILL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALLYQUILL_QEMU})
endif()
