# The run's expected screen, tests/fixtures/report.txt, for every test and benchmark that checks
# it: the file's path as TABULATE_REPORT_FIXTURE (for the scripts), and its text in the header
# report_fixture.h of the interface library report_fixture (for the C++ programs). The header is
# made again whenever the file changes.
set(TABULATE_REPORT_FIXTURE ${PROJECT_SOURCE_DIR}/tests/fixtures/report.txt)
file(READ ${TABULATE_REPORT_FIXTURE} TABULATE_REPORT_TEXT)
configure_file(${PROJECT_SOURCE_DIR}/tests/fixtures/report_fixture.h.in
  ${PROJECT_BINARY_DIR}/fixtures/report_fixture.h @ONLY)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${TABULATE_REPORT_FIXTURE})
if(NOT TARGET report_fixture)
  add_library(report_fixture INTERFACE)
  target_include_directories(report_fixture INTERFACE ${PROJECT_BINARY_DIR}/fixtures)
endif()
