# Cross-compiles for 32-bit Raspberry Pi OS (armhf: ARMv7, hard float) with Debian's
# g++-arm-linux-gnueabihf, into statically linked programs that run on any such system; CTest
# runs them under qemu-arm.
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(TALLYQUILL_TRIPLE arm-linux-gnueabihf)
set(TALLYQUILL_PROCESSOR armv7l)
set(TALLYQUILL_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
