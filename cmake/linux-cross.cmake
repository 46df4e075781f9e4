# What the toolchain files for another Linux share; each sets TALLYQUILL_TRIPLE (the GNU triple
# of Debian's cross compiler), TALLYQUILL_PROCESSOR and TALLYQUILL_QEMU_NAME first. Every
# program, the tests too, is linked statically, so the emulator needs no libraries of the
# target's, and CTest runs what is built under Debian's qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TALLYQUILL_PROCESSOR})
set(CMAKE_C_COMPILER ${TALLYQUILL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TALLYQUILL_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TALLYQUILL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
find_program(TALLYQUILL_QEMU NAMES ${TALLYQUILL_QEMU_NAME} NO_CMAKE_FIND_ROOT_PATH)
if(TALLYQUILL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALLYQUILL_QEMU})
endif()
