# Cross-building for 64-bit riscv64 Linux with Debian's cross compiler
# (g++-riscv64-linux-gnu), the tests under qemu (see linux-gnu-cross.cmake).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
