# formatFixed against the C library's printf and std::to_chars: `value_formatter_bench`.
add_executable(value_formatter_bench ${CMAKE_CURRENT_LIST_DIR}/value_formatter_bench.cpp)
target_link_libraries(value_formatter_bench PRIVATE value_formatter benchmark::benchmark)
