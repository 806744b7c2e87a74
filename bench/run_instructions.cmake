# The whole run under callgrind against a careful static C peer: `cmake --build build --target
# bench_run_instructions` (needs valgrind). The peer is linked as the program is, statically.
if(NOT WIN32)
  enable_language(C)
  add_executable(plain_report ${CMAKE_CURRENT_LIST_DIR}/plain_report.c)
  target_compile_options(plain_report PRIVATE -O2)
  target_link_libraries(plain_report PRIVATE m)
  target_link_options(plain_report PRIVATE -static -no-pie)

  add_executable(run_instructions_bench ${CMAKE_CURRENT_LIST_DIR}/run_instructions.cpp)
  target_link_libraries(run_instructions_bench PRIVATE tabulate_warnings)
  add_custom_target(bench_run_instructions
    COMMAND run_instructions_bench $<TARGET_FILE:tabulate> $<TARGET_FILE:plain_report>
    DEPENDS run_instructions_bench plain_report tabulate
    USES_TERMINAL)
endif()

# Instructions a key at the prompt against a plain C read loop with the same key table:
# `cmake --build build --target bench_key_instructions`.
add_custom_target(bench_key_instructions
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/key_instructions.sh $<TARGET_FILE:tabulate>
  DEPENDS tabulate
  USES_TERMINAL)
