# formatFixed against the C library's printf, std::to_chars and {fmt}: `value_formatter_bench`.
# {fmt} is optional; without it those peers are left out.
add_executable(value_formatter_bench ${CMAKE_CURRENT_LIST_DIR}/value_formatter_bench.cpp)
target_link_libraries(value_formatter_bench PRIVATE output_format benchmark::benchmark)
find_package(fmt QUIET)
if(fmt_FOUND)
  target_link_libraries(value_formatter_bench PRIVATE fmt::fmt)
  target_compile_definitions(value_formatter_bench PRIVATE TABULATE_BENCH_WITH_FMT=1)
endif()
