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
#include "platform/x87_environment.h"
#include "support/fault_landing.h"

namespace {

using namespace FaultLanding;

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
