#pragma once

// u = e^z · sin(y + x + z) − x / √(z · y), in extended precision (64-bit significand), in a fixed
// order of operations; only the final store rounds to double. The order decides the last bits:
// rounding y + x to double before the sine would change the first row's u.
//
// x87 exceptions are raised by the x87 instruction that follows the faulting one. Every step is
// therefore followed by an fwait, so that a trapped fault is signalled inside the step that
// caused it, and the next step cannot be moved above it. The function is always inlined: a
// fault here is a fault in its caller's own frame.

#include <cmath>
#include <cstdint>

// Processors without x87 arithmetic: the same steps over the software extended type.
#if !defined(__x86_64__)
#include "tabulation/soft_evaluation.h"
#else

namespace Evaluation {

// Waits for the x87 unit to signal what the step that produced `value` raised.
[[gnu::always_inline]] inline void settle(long double& value) {
  asm volatile("fwait" : "+t"(value));
}

// The square root as the fsqrt instruction, at every optimisation level: the library's sqrtl
// may check its operand and quietly return a NaN where the instruction traps.
[[gnu::always_inline]] inline long double squareRoot(long double value) {
  asm("fsqrt" : "+t"(value));
  return value;
}

// e^value, as the library's expl gives it, with its overflow trapped here in the run.
//
// The library's expl does not trap alike everywhere: one returns infinity without raising
// anything, another traps inside itself, where the fault would be reported at an address of
// the library. It is therefore called with overflow masked (its status flags cleared after it),
// and an infinite result is made to overflow again by an x87 multiplication of the largest
// extended number by itself, waited for at once: with the program's control word it traps at
// this wait, inside the step; with overflow masked it gives the same infinity.
[[gnu::always_inline]] inline long double exponential(long double value) {
  constexpr uint16_t kOverflowMask = 0x0008;  // OM of the x87 control word
  uint16_t controlWord;
  asm volatile("fnstcw %0" : "=m"(controlWord));
  const uint16_t quietOverflow = controlWord | kOverflowMask;
  // The operands tie the call in between the two loads of the control word.
  asm volatile("fldcw %1" : "+t"(value) : "m"(quietOverflow));
  long double result = expl(value);
  asm volatile("fnclex\n\tfldcw %1" : "+t"(result) : "m"(controlWord));
  if (__builtin_isinf(result)) {
    static constexpr long double kLargest = __LDBL_MAX__;
    asm volatile("fldt %1\n\tfmul %%st(0), %%st\n\tfwait" : "=t"(result) : "m"(kLargest));
  }
  return result;
}

// Waits after a store of an extended result into a double: an overflow of the store is
// signalled here, at the store, and not at some later x87 instruction.
[[gnu::always_inline]] inline void settleStore(const double& stored) {
  asm volatile("fwait" : : "m"(stored) : "memory");
}

[[gnu::always_inline]] inline long double u(double x, double y, int16_t z) {
  const long double zz = z;         // exact
  long double c = exponential(zz);  // e^z
  settle(c);
  long double t = static_cast<long double>(y) + x;  // y + x, not rounded to double
  settle(t);
  t = t + zz;
  settle(t);
  long double s = sinl(t);
  settle(s);
  long double p = c * s;
  settle(p);
  long double q = squareRoot(zz * y);
  settle(q);
  long double r = x / q;
  settle(r);
  long double difference = p - r;
  settle(difference);
  return difference;  // the caller stores it into a double, then settleStore()s
}

}  // namespace Evaluation

#endif  // x86-64
