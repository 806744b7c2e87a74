# What the cross builds for 64-bit Linux share, with Debian's cross compiler for the processor
# CMAKE_SYSTEM_PROCESSOR (g++-<processor>-linux-gnu): the programs and tests run under qemu's
# user-mode emulation (qemu-user), with the target's libraries from the cross compiler's sysroot.
# Included by the toolchain file of each processor.
set(CMAKE_SYSTEM_NAME Linux)

set(TABULATE_CROSS_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(CMAKE_C_COMPILER ${TABULATE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TABULATE_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TABULATE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR
  qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${TABULATE_CROSS_TRIPLET})
# The target's binutils, for the tests that map a failure report's addresses to source lines.
set(CMAKE_ADDR2LINE /usr/bin/${TABULATE_CROSS_TRIPLET}-addr2line)
