// The fault trap on Unix (SIGFPE from the x87 and the SSE unit): the thread resumes in the
// landing with the unit as the program set it up, nothing pending, so that the shut-down's own
// arithmetic does not fault again; the record holds the fault's number.
//
// Each case plays the program: an entry that arms the trap with its own frame and calls code
// that faults; the landing notes what it finds and jumps back into the entry.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/fault_trap.h"
#include "platform/process.h"
#include "platform/x87_environment.h"

namespace {

// Operands in memory, so that nothing is worked out while the test is built.
volatile long double zeroExtended = 0.0L;
volatile long double oneExtended = 1.0L;
volatile long double minusOneExtended = -1.0L;
volatile long double hugeExtended = 1.0e4000L;
volatile double zeroDouble = 0.0;
volatile double oneDouble = 1.0;
volatile double hugeDouble = 1.0e300;
volatile double resultDouble = 0.0;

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

FailureRecord failure;
Landing landed;
void* resumeInEntry[5];  // __builtin_setjmp buffer

[[noreturn]] void landing() {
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

[[gnu::noinline]] void runAsEntry(void (*faulting)()) {
  failure = {};
  landed = {};
  Platform::armFaultTrap(failure, landing, __builtin_frame_address(0));
  Platform::resetFloatingPointUnit();
  if (__builtin_setjmp(resumeInEntry) == 0) faulting();
  Platform::resetFloatingPointUnit();
}

// x87 faults are signalled by the next waiting instruction, the fwait; one value is left on the
// register stack.
[[gnu::noinline]] void divideByZeroX87() {
  long double quotient = oneExtended / zeroExtended;
  asm volatile("fwait" : "+t"(quotient));
}
[[gnu::noinline]] void squareRootOfMinusOneX87() {
  long double root = minusOneExtended;
  asm("fsqrt" : "+t"(root));
  asm volatile("fwait" : "+t"(root));
}
[[gnu::noinline]] void storeTooLargeForADoubleX87() {
  const double stored = static_cast<double>(hugeExtended);
  asm volatile("fwait" : : "m"(stored) : "memory");
}
// SSE faults are precise: the faulting instruction itself.
[[gnu::noinline]] void divideByZeroSse() {
  resultDouble = oneDouble / zeroDouble;
}
[[gnu::noinline]] void zeroByZeroSse() {
  resultDouble = zeroDouble / zeroDouble;
}
[[gnu::noinline]] void overflowSse() {
  resultDouble = hugeDouble * hugeDouble;
}

struct FaultCase {
  const char* name;
  void (*faulting)();
  uint16_t number;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.name;
}

class PosixFaultTrap : public testing::TestWithParam<FaultCase> {};

TEST_P(PosixFaultTrap, TheLandingFindsTheUnitResetAndNothingPending) {
  runAsEntry(GetParam().faulting);

  ASSERT_TRUE(landed.reached);
  EXPECT_EQ(failure.number, GetParam().number);
  // Bit 6 of the control word is reserved; processors may read it as 1.
  EXPECT_EQ(landed.controlWord | 0x0040, X87::kControlWord | 0x0040);
  EXPECT_EQ(landed.statusWord, 0);       // no exception flag, none pending, top of stack 0
  EXPECT_EQ(landed.tagWord, 0xFFFF);     // every register empty
  EXPECT_EQ(landed.mxcsr, X87::kMxcsr);  // the SSE unit's flags cleared, its masks as set
  EXPECT_TRUE(landed.stackAligned);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PosixFaultTrap,
    testing::Values(FaultCase{"X87DivisionByZero", divideByZeroX87, kDivisionByZero},
                    FaultCase{"X87InvalidOperation", squareRootOfMinusOneX87, kInvalidOperation},
                    FaultCase{"X87OverflowOfAStore", storeTooLargeForADoubleX87, kOverflow},
                    FaultCase{"SseDivisionByZero", divideByZeroSse, kDivisionByZero},
                    FaultCase{"SseInvalidOperation", zeroByZeroSse, kInvalidOperation},
                    FaultCase{"SseOverflow", overflowSse, kOverflow}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
