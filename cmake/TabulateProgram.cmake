# tabulate_add_program(<name> [DEFINITIONS <definition>...])
#
# The program: its entry, the run and the platform. Test builds give the run other data through
# DEFINITIONS (e.g. TABULATE_GIVEN_Z=0); the shipped program is built without any.
set(TABULATE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../src)

function(tabulate_add_program name)
  cmake_parse_arguments(PROGRAM "" "" "DEFINITIONS" ${ARGN})
  add_executable(${name}
    ${TABULATE_SOURCE_DIR}/main.cpp
    ${TABULATE_SOURCE_DIR}/tabulation/tabulation_run.cpp
    ${TABULATE_SOURCE_DIR}/tabulation/standard_io.cpp
    ${TABULATE_SOURCE_DIR}/tabulation/failure_report.cpp)
  target_compile_definitions(${name} PRIVATE ${PROGRAM_DEFINITIONS})
  target_link_libraries(${name} PRIVATE platform console_output value_formatter)
  # A statically linked C++ runtime: no loader work for libstdc++ at start-up, and on Windows an
  # .exe that runs alone.
  target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()
