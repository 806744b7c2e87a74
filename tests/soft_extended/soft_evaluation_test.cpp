// The run's evaluation over the software extended type (processors without x87): after every
// step the conditions it raised stop the evaluation as the x87's traps would, with the failure
// number of the first trapping condition, at a code address of that step, in the caller's frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "tabulation/evaluation.h"

namespace {

struct Stopped {
  uint16_t number;
  uintptr_t address;
  const void* frame;
};

// Stands for the platform's trap: it must not return, so it throws what it was given.
void stop(uint16_t number, uintptr_t address, const void* frame) {
  throw Stopped{number, address, frame};
}

struct Outcome {
  bool stopped = false;
  Stopped at{};
  const void* frame = nullptr;  // the evaluating function's own
  double u = 0;
};

// As the run does it: the evaluation, the store into u, the store's check.
[[gnu::noinline]] Outcome evaluate(double x, double y, int16_t z) {
  Outcome outcome;
  outcome.frame = __builtin_frame_address(0);
  try {
    outcome.u = static_cast<double>(Evaluation::u(x, y, z));
    Evaluation::settleStore(outcome.u);
  } catch (const Stopped& stopped) {
    outcome.stopped = true;
    outcome.at = stopped;
  }
  return outcome;
}

class SoftEvaluation : public testing::Test {
 protected:
  SoftEvaluation() {
    SoftTrap::handler = stop;
    Evaluation::raised = {};
  }
  ~SoftEvaluation() override { SoftTrap::handler = nullptr; }
};

TEST_F(SoftEvaluation, TheGivenDataDoNotStop) {
  for (const double x : {5.1, 5.1 + 2.5, 5.1 + 2.5 + 2.5}) {
    const Outcome outcome = evaluate(x, 2.8, 1);
    EXPECT_FALSE(outcome.stopped) << "x = " << x;
  }
}

TEST_F(SoftEvaluation, EachFaultStopsAtItsStepWithItsNumber) {
  struct Case {
    const char* what;
    double x;
    double y;
    int16_t z;
    uint16_t number;
  };
  const double signalling = std::numeric_limits<double>::signaling_NaN();
  const Case cases[] = {
      {"z = 0: x / 0", 5.1, 2.8, 0, kDivisionByZero},
      {"z = -1: the square root of -2.8", 5.1, 2.8, -1, kInvalidOperation},
      {"z = 710: the store of u", 5.1, 2.8, 710, kOverflow},
      {"z = 11357: e^z", 5.1, 2.8, 11357, kOverflow},
      {"a signalling NaN for x: y + x", signalling, 2.8, 1, kInvalidOperation},
      {"y = 0: x / 0", 5.1, 0.0, 1, kDivisionByZero},
  };
  std::set<uintptr_t> addresses;
  for (const Case& c : cases) {
    Evaluation::raised = {};
    const Outcome outcome = evaluate(c.x, c.y, c.z);
    ASSERT_TRUE(outcome.stopped) << c.what;
    EXPECT_EQ(outcome.at.number, c.number) << c.what;
    EXPECT_EQ(outcome.at.frame, outcome.frame) << c.what << ": not the evaluating frame";
    EXPECT_NE(outcome.at.address, 0u) << c.what;
    addresses.insert(outcome.at.address);
  }
  // Five steps: the sum, the square root, the division, e^z and the store; z = 0 and y = 0 stop
  // at the same division.
  EXPECT_EQ(addresses.size(), 5u);
}

TEST_F(SoftEvaluation, QuietNaNsAndDenormalsDoNotStop) {
  const Outcome nan = evaluate(std::numeric_limits<double>::quiet_NaN(), 2.8, 1);
  EXPECT_FALSE(nan.stopped) << nan.at.number;
  EXPECT_TRUE(std::isnan(nan.u));
  const Outcome denormal = evaluate(0x1p-1074, 0x1p-1074, 1);  // denormal operands
  EXPECT_FALSE(denormal.stopped) << denormal.at.number;
  EXPECT_TRUE(Evaluation::raised.denormal);
}

}  // namespace
