# Cross-building for 64-bit riscv64 Linux with Debian's cross compiler (g++-riscv64-linux-gnu);
# the programs and tests run under qemu's user-mode emulation (qemu-user), with the target's
# libraries from the cross compiler's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)

set(TABULATE_CROSS_TRIPLET riscv64-linux-gnu)
set(CMAKE_C_COMPILER ${TABULATE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TABULATE_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TABULATE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L /usr/${TABULATE_CROSS_TRIPLET})
# The target's binutils, for the tests that map a failure report's addresses to source lines.
set(CMAKE_ADDR2LINE /usr/bin/${TABULATE_CROSS_TRIPLET}-addr2line)
