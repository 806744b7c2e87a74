# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64), the programs
# and tests run under wine.
#
# The -posix threading variant: its libstdc++ has std::thread and std::mutex, which GoogleTest
# needs. Everything is linked statically (C and C++ runtimes, winpthread), so every .exe runs
# alone, on Windows as under wine, without DLLs of the compiler beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TABULATE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TABULATE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TABULATE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TABULATE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TABULATE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Test programs run under wine, in a prefix of the build folder's own (see wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
