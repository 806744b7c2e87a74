# The whole run under callgrind against the plain C baseline at 80x25, 30x8 and 200x60:
# `cmake --build build --target bench_run_instructions_sizes`.
add_custom_target(bench_run_instructions_sizes
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_instructions_sizes.sh $<TARGET_FILE:tabulate>
  DEPENDS tabulate
  USES_TERMINAL)
