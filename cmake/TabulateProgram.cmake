# tabulate_add_program(<name> [DEFINITIONS <definition>...])
#
# The program: its entry, the run and the platform. Test builds give the run other data through
# DEFINITIONS (e.g. TABULATE_GIVEN_Z=0); the shipped program is built without any.
function(tabulate_add_program name)
  cmake_parse_arguments(PROGRAM "" "" "DEFINITIONS" ${ARGN})
  add_executable(${name}
    ${PROJECT_SOURCE_DIR}/src/main.cpp
    ${PROJECT_SOURCE_DIR}/src/tabulation/tabulation_run.cpp
    ${PROJECT_SOURCE_DIR}/src/tabulation/standard_io.cpp
    ${PROJECT_SOURCE_DIR}/src/tabulation/failure_report.cpp)
  target_compile_definitions(${name} PRIVATE ${PROGRAM_DEFINITIONS})
  target_link_libraries(${name} PRIVATE platform console_output value_formatter)
  # A statically linked C++ runtime: no loader work for libstdc++ at start-up, and on Windows an
  # .exe that runs alone.
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()
