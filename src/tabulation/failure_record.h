#pragma once

// What a trapped arithmetic fault leaves behind for the shut-down.

#include <cstdint>

struct FailureRecord {
  static constexpr int kMaxCallers = 9;

  uint16_t number = 0;    // 207 invalid operation, 208 division by zero, 205 overflow; 0 none
  uintptr_t address = 0;  // where the fault was signalled
  uintptr_t callers[kMaxCallers] = {};  // return addresses, innermost first
  int callerCount = 0;
};

// Failure numbers.
constexpr uint16_t kInvalidOperation = 207;
constexpr uint16_t kDivisionByZero = 208;
constexpr uint16_t kOverflow = 205;
