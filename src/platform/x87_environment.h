#pragma once

// The floating-point environment of the program, shared by every x86-64 platform.
//
// x87 control word 0x1332: precision control 11 (64-bit significand), rounding control 00
// (nearest, ties to even), infinity control set; invalid operation (IM), division by zero (ZM)
// and overflow (OM) unmasked, denormal operand (DM), underflow (UM) and precision (PM) masked.
// The SSE unit gets the same masks (MXCSR 0x1900: DM, UM, PM masked; nearest; no flush to
// zero), so that double arithmetic traps exactly where extended arithmetic does.

#include <cstdint>

#if !defined(__x86_64__)
#error "The program's arithmetic needs the x87 unit of an x86-64 processor."
#endif

namespace X87 {

constexpr uint16_t kControlWord = 0x1332;
constexpr uint32_t kMxcsr = 0x1900;

// fninit clears the status word (pending exceptions included) and empties the register stack;
// the control words are then loaded.
inline void resetEnvironment() {
  const uint16_t controlWord = kControlWord;
  const uint32_t mxcsr = kMxcsr;
  asm volatile("fninit\n\tfldcw %0\n\tldmxcsr %1" : : "m"(controlWord), "m"(mxcsr));
}

inline uint16_t controlWord() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

inline uint32_t mxcsr() {
  uint32_t value;
  asm volatile("stmxcsr %0" : "=m"(value));
  return value;
}

}  // namespace X87
