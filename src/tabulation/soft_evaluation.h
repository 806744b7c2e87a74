#pragma once

// The evaluation of u on processors without x87 arithmetic (see evaluation.h): the same steps in
// the same order over the software extended type, which rounds exactly as the x87 does, so every
// intermediate and the stored u have the bits the x86-64 program gives them.
//
// Each operation adds the conditions it raised to Evaluation::raised. After every step the run
// looks at them, as the x87 would trap after its instruction: invalid operation, division by
// zero or overflow stops the run at that step (SoftTrap), with the address of the check's call,
// which lies in the run's own code at that step, and the run's frame. The steps are always
// inlined, so each check is called from the step's code in the caller's frame.

#include <cstdint>
#include <cstdlib>

#include "tabulation/failure_record.h"
#include "tabulation/soft_extended.h"
#include "tabulation/soft_trap.h"

#if !defined(__aarch64__) && !(defined(__riscv) && __riscv_xlen == 64)
#error "The software extended arithmetic is built and tested for aarch64 and riscv64 only."
#endif

namespace Evaluation {

// The conditions the run's extended arithmetic raised and no check has stopped at yet.
inline SoftExtended::Flags raised;

// An extended intermediate. Arithmetic with a double converts the double exactly first, as the
// x87's fld m64 does.
struct Real {
  SoftExtended value;

  // The store into a double, rounded once; its conditions are checked by settleStore.
  explicit operator double() const { return value.toDouble(raised); }
};

inline Real extended(double value) {
  return {SoftExtended::fromDouble(value, raised)};
}
inline Real extended(int16_t value) {
  return {SoftExtended::fromInt16(value)};
}

inline Real operator+(Real a, Real b) {
  return {add(a.value, b.value, raised)};
}
inline Real operator-(Real a, Real b) {
  return {subtract(a.value, b.value, raised)};
}
inline Real operator*(Real a, Real b) {
  return {multiply(a.value, b.value, raised)};
}
inline Real operator/(Real a, Real b) {
  return {divide(a.value, b.value, raised)};
}
inline Real operator+(Real a, double b) {
  return a + extended(b);
}
inline Real operator*(Real a, double b) {
  return a * extended(b);
}
inline Real operator/(double a, Real b) {
  return extended(a) / b;
}

// Stops the run when the conditions raised so far include a trapping one, by the first of
// invalid operation, division by zero and overflow. Called, never inlined, after every step:
// each call is an instruction of its own in the step's code, and the return address leads back
// to it. The report's address is that call's (the one instruction before the return address).
[[gnu::noinline]] inline void check(const void* runFrame) {
  if (!raised.trapping()) [[likely]]
    return;
  const uint16_t number = raised.invalid          ? kInvalidOperation
                          : raised.divisionByZero ? kDivisionByZero
                                                  : kOverflow;
  if (SoftTrap::handler == nullptr) std::abort();  // no trap armed: a test of the run alone
  constexpr uintptr_t kCallLength = 4;             // bl (aarch64), jal or jalr (riscv64)
  const auto returnAddress = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  SoftTrap::handler(number, returnAddress - kCallLength, runFrame);
  std::abort();  // the handler does not return
}

// After the step that produced `value`: what it raised stops the run here.
[[gnu::always_inline]] inline void settle(const Real&) {
  check(__builtin_frame_address(0));
}

// After the store of an extended result into a double: an overflow of the store stops the run
// here.
[[gnu::always_inline]] inline void settleStore(const double&) {
  check(__builtin_frame_address(0));
}

[[gnu::always_inline]] inline Real squareRoot(Real value) {
  return {::squareRoot(value.value, raised)};
}

[[gnu::always_inline]] inline Real sinl(Real value) {
  return {sine(value.value, raised)};
}

// e^value: an overflow stops the run inside the step.
[[gnu::always_inline]] inline Real exponential(Real value) {
  Real result = {::exponential(value.value, raised)};
  settle(result);
  return result;
}

[[gnu::always_inline]] inline Real u(double x, double y, int16_t z) {
  const Real zz = extended(z);  // exact
  Real c = exponential(zz);     // e^z
  settle(c);
  Real t = extended(y) + x;  // y + x, not rounded to double
  settle(t);
  t = t + zz;
  settle(t);
  Real s = sinl(t);
  settle(s);
  Real p = c * s;
  settle(p);
  Real q = squareRoot(zz * y);
  settle(q);
  Real r = x / q;
  settle(r);
  Real difference = p - r;
  settle(difference);
  return difference;  // the caller stores it into a double, then settleStore()s
}

}  // namespace Evaluation
