# Cross-compiles for 64-bit Raspberry Pi OS (arm64) with Debian's g++-aarch64-linux-gnu, into
# statically linked programs that run on any such system; CTest runs them under qemu-aarch64.
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(TALLYQUILL_TRIPLE aarch64-linux-gnu)
set(TALLYQUILL_PROCESSOR aarch64)
set(TALLYQUILL_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
