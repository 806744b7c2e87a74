#pragma once

// What a test of the fault trap plays, on every x86-64 platform: an entry that arms the trap
// with its own frame and calls code that faults, and a landing that notes the state of the
// unit it finds and jumps back into the entry. Code that faults in each way the trap knows:
// x87 faults signalled by the next waiting instruction, SSE faults by the instruction itself.

#include <cstdint>

#include "platform/fault_trap.h"
#include "platform/process.h"
#include "platform/x87_environment.h"

namespace FaultLanding {

// Operands in memory, so that nothing is worked out while the test is built.
inline volatile long double zeroExtended = 0.0L;
inline volatile long double oneExtended = 1.0L;
inline volatile long double minusOneExtended = -1.0L;
inline volatile long double hugeExtended = 1.0e4000L;
inline volatile double zeroDouble = 0.0;
inline volatile double oneDouble = 1.0;
inline volatile double hugeDouble = 1.0e300;
inline volatile double resultDouble = 0.0;

// What the landing found.
struct Landing {
  bool reached = false;
  uint16_t controlWord = 0;
  uint16_t statusWord = 0xFFFF;
  uint16_t tagWord = 0;
  uint32_t mxcsr = 0;
  bool stackAligned = false;
};

// The x87 environment as fnstenv stores it (32-bit layout).
struct X87Environment {
  uint32_t controlWord, statusWord, tagWord, instructionOffset, instructionSelector, operandOffset,
      operandSelector;
};

inline FailureRecord failure;
inline Landing landed;
inline void* resumeInEntry[5];  // __builtin_setjmp buffer

[[noreturn]] inline void landing() {
  alignas(16) volatile unsigned char probe[16] = {};
  landed.stackAligned = reinterpret_cast<uintptr_t>(&probe[0]) % 16 == 0;
  X87Environment environment;
  asm volatile("fnstenv %0" : "=m"(environment));
  landed.controlWord = static_cast<uint16_t>(environment.controlWord);
  landed.statusWord = static_cast<uint16_t>(environment.statusWord);
  landed.tagWord = static_cast<uint16_t>(environment.tagWord);
  landed.mxcsr = X87::mxcsr();
  landed.reached = true;
  __builtin_longjmp(resumeInEntry, 1);
}

// Plays the program's entry: arms the trap with its own frame, as main does, calls `faulting`
// and comes back here from the landing.
[[gnu::noinline]] inline void runAsEntry(void (*faulting)()) {
  failure = {};
  landed = {};
  Platform::armFaultTrap(failure, landing, __builtin_frame_address(0));
  Platform::resetFloatingPointUnit();
  if (__builtin_setjmp(resumeInEntry) == 0) faulting();
  Platform::resetFloatingPointUnit();
}

// x87 faults are signalled by the next waiting instruction, the fwait; one value is left on the
// register stack.
[[gnu::noinline]] inline void divideByZeroX87() {
  long double quotient = oneExtended / zeroExtended;
  asm volatile("fwait" : "+t"(quotient));
}
[[gnu::noinline]] inline void squareRootOfMinusOneX87() {
  long double root = minusOneExtended;
  asm("fsqrt" : "+t"(root));
  asm volatile("fwait" : "+t"(root));
}
[[gnu::noinline]] inline void storeTooLargeForADoubleX87() {
  const double stored = static_cast<double>(hugeExtended);
  asm volatile("fwait" : : "m"(stored) : "memory");
}
// SSE faults are precise: the faulting instruction itself.
[[gnu::noinline]] inline void divideByZeroSse() {
  resultDouble = oneDouble / zeroDouble;
}
[[gnu::noinline]] inline void zeroByZeroSse() {
  resultDouble = zeroDouble / zeroDouble;
}
[[gnu::noinline]] inline void overflowSse() {
  resultDouble = hugeDouble * hugeDouble;
}

}  // namespace FaultLanding
