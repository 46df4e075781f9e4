# Cross-compiles for 64-bit Raspberry Pi OS (arm64) with Debian's cross compiler, into
# statically linked programs that run on any such system. CTest runs what it builds under
# qemu-aarch64 (Debian's qemu-user).
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program, the tests too, linked statically: the emulator then needs no ARM libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(TALLYQUILL_QEMU NAMES qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(TALLYQUILL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALLYQUILL_QEMU})
endif()
