# The terminal console host: its pieces' speed (Google Benchmark), the bytes a whole run sends
# to the terminal, the cost of waiting at the prompt and the system calls of a whole run.
#   cmake --build build --target bench_terminal_bytes bench_terminal_idle bench_system_calls
#   build/bench/terminal_render_bench
if(NOT WIN32)
  add_executable(terminal_render_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_render_bench.cpp)
  target_link_libraries(terminal_render_bench
    PRIVATE terminal_input terminal_display report_fixture benchmark::benchmark)

  add_executable(terminal_bytes_bench ${CMAKE_CURRENT_LIST_DIR}/terminal_bytes.cpp)
  target_link_libraries(terminal_bytes_bench PRIVATE report_fixture)
  add_custom_target(bench_terminal_bytes
    COMMAND terminal_bytes_bench $<TARGET_FILE:tabulate>
    DEPENDS terminal_bytes_bench tabulate
    USES_TERMINAL)
  add_custom_target(bench_terminal_idle
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/terminal_idle.sh $<TARGET_FILE:tabulate>
    DEPENDS tabulate
    USES_TERMINAL)
  add_custom_target(bench_system_calls
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/system_calls.sh $<TARGET_FILE:tabulate>
    DEPENDS tabulate
    USES_TERMINAL)
endif()
