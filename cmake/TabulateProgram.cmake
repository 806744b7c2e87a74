# tabulate_add_run(<name> [DEFINITIONS <definition>...])
#
# The run as a library. Test builds give it other data through DEFINITIONS (e.g.
# TABULATE_GIVEN_Z=0); the shipped program's run is built without any.
function(tabulate_add_run name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEFINITIONS")
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/src/tabulation/tabulation_run.cpp)
  target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  target_link_libraries(${name}
    PUBLIC tabulation_frame PRIVATE tabulate_warnings tabulate_frame_pointers)
endfunction()

# tabulate_add_program(<name> RUN <run library>)
#
# The program: its entry, the given run and the platform.
function(tabulate_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RUN" "")
  add_executable(${name} $<TARGET_OBJECTS:program_entry>)
  target_link_libraries(${name} PRIVATE ${arg_RUN} platform tabulation_frame)
  # A statically linked C++ runtime: no loader work for libstdc++ at start-up, and on Windows an
  # .exe that needs no DLL of the compiler beside it.
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  # On Unix the C library is linked in too: the dynamic loader's work (mapping the C library,
  # relocating it and binding its symbols) was half of the whole run's instructions. Position
  # dependent, since a static PIE relocates itself at start-up (a tenth of the run again): g++
  # is told so (-no-pie); clang++ links -static position dependent by itself and warns that
  # -no-pie is unused. The sanitizers' runtimes cannot be linked statically: their builds keep
  # the shared C library.
  if(NOT WIN32 AND NOT TABULATE_SANITIZE AND NOT TABULATE_FUZZ)
    target_link_options(${name} PRIVATE -static $<$<CXX_COMPILER_ID:GNU>:-no-pie>)
  endif()
endfunction()
