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
  # On Windows, a statically linked C++ runtime: an .exe that needs no DLL of the compiler beside
  # it. On Unix the whole program is linked statically: the dynamic loader's work (binding the C
  # library's symbols) was nearly half of a run's instructions. The C library still loads its
  # conversion modules (gconv) at run time for a terminal in an encoding other than UTF-8 or
  # ASCII; they must be those of the C library the program was linked with (see the README).
  # The sanitizers' runtimes cannot be linked statically: their builds keep the C library shared.
  if(WIN32 OR TABULATE_SANITIZE OR TABULATE_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  else()
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
