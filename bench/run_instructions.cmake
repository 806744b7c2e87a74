# The whole run under callgrind against a plain C baseline: `cmake --build build --target
# bench_run_instructions`.
add_custom_target(bench_run_instructions
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_instructions.sh $<TARGET_FILE:tabulate>
  DEPENDS tabulate
  USES_TERMINAL)

# Instructions a key at the prompt against a plain C read loop with the same key table:
# `cmake --build build --target bench_key_instructions`.
add_custom_target(bench_key_instructions
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/key_instructions.sh $<TARGET_FILE:tabulate>
  DEPENDS tabulate
  USES_TERMINAL)
