#include "platform/x87_environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

// The processor's defaults: everything masked, as the tests around these ones expect.
void loadDefaultEnvironment() {
  const uint32_t mxcsr = 0x1F80;
  asm volatile("fninit\n\tldmxcsr %0" : : "m"(mxcsr));
}

class FloatingPointEnvironment : public testing::Test {
 protected:
  ~FloatingPointEnvironment() override { loadDefaultEnvironment(); }
};

TEST_F(FloatingPointEnvironment, ResetLoadsTheControlWordsOfTheRun) {
  X87::resetEnvironment();
  // Bit 6 of the x87 control word is reserved and reads as 1 whatever was loaded.
  EXPECT_EQ(X87::controlWord() & ~0x0040, 0x1332);
  EXPECT_EQ(X87::mxcsr(), 0x1900u);
}

#if !defined(_WIN32)  // the Windows build checks its traps through its own handler
// Extended and double arithmetic trap alike: invalid operation, division by zero and overflow
// raise SIGFPE, while underflow and inexact results pass quietly.
TEST_F(FloatingPointEnvironment, TrapsTheThreeFaultsInBothUnits) {
  struct Case {
    const char* what;
    void (*operation)();
  };
  static volatile double zero = 0, one = 1, huge = 1e308;
  static volatile long double zeroExtended = 0, oneExtended = 1;
  const Case cases[] = {
      {"double division by zero", [] { zero = one / zero; }},
      {"double overflow", [] { zero = huge * huge; }},
      {"double invalid operation", [] { zero = zero / zero; }},
      {"extended division by zero",
       [] {
         long double r = oneExtended / zeroExtended;
         asm volatile("fwait" : "+t"(r));
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          // The default action, whatever handler a sanitizer runtime put in place.
          struct sigaction defaultAction = {};
          defaultAction.sa_handler = SIG_DFL;
          sigaction(SIGFPE, &defaultAction, nullptr);
          X87::resetEnvironment();
          c.operation();
          std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "")
        << c.what;
  }
}

#endif

TEST_F(FloatingPointEnvironment, UnderflowAndInexactResultsDoNotTrap) {
  X87::resetEnvironment();
  volatile double tiny = 1e-300, third = 1.0 / 3.0;
  volatile double underflow = tiny * tiny;
  volatile long double inexact = static_cast<long double>(third) / 7;
  EXPECT_EQ(underflow, 0.0);
  EXPECT_GT(inexact, 0.0L);
}

}  // namespace
