#include "tabulation/evaluation.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#if defined(__x86_64__)
#include "platform/x87_environment.h"
#endif

namespace {

// The stored u of the three rows, as an independent correctly rounded evaluation of the same
// order of operations gives them.
TEST(Evaluation, StoredValuesOfTheThreeRowsAreExactToTheBit) {
  struct Row {
    double x;
    double u;
  };
  const Row rows[] = {
      {5.1, -0x1.af9842bdb5a37p+0},
      {5.1 + 2.5, -0x1.c29d7ec23c899p+2},
      {5.1 + 2.5 + 2.5, -0x1.b26539a8e6b03p+1},
  };
  for (const Row& row : rows) {
    const double u = static_cast<double>(Evaluation::u(row.x, 2.8, 1));
    EXPECT_EQ(std::bit_cast<uint64_t>(u), std::bit_cast<uint64_t>(row.u)) << "x = " << row.x;
  }
}

// The x87 steps; the software ones are tested in tests/soft_extended.
#if defined(__x86_64__)
// The x87 exception flags (IE 0x01 … PE 0x20) that `operation` raises, with every exception
// masked (the processor's default, as the tests run) and the flags cleared before it. The
// operation must take its operands from memory and leave its result there.
template <typename Operation>
uint16_t x87FlagsRaisedBy(Operation operation) {
  asm volatile("fnclex" : : : "memory");
  operation();
  uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status) : : "memory");
  asm volatile("fnclex");
  return status & 0x3F;
}

constexpr uint16_t kInvalidFlag = 0x01;

// The root of a negative operand, as the instruction takes it: the invalid operation is raised
// (it traps with the program's control word), the result is the real indefinite, and nothing
// else happens. The library's sqrtl checks its operand: it reports a domain error in errno and
// may give the NaN without raising anything. In place of the instruction it fails here.
TEST(Evaluation, SquareRootIsTheInstruction) {
  EXPECT_EQ(Evaluation::squareRoot(6.25L), 2.5L);
  EXPECT_EQ(Evaluation::squareRoot(2.0L), sqrtl(2.0L));  // both correctly rounded

  static volatile long double operand = -1.0L;
  static volatile long double root = 0;
  errno = 0;
  EXPECT_EQ(x87FlagsRaisedBy([] { root = Evaluation::squareRoot(operand); }), kInvalidFlag);
  EXPECT_EQ(errno, 0);
  // The real indefinite: a quiet NaN with the sign set and the integer and quiet bits only.
  using Words = std::array<uint64_t, 2>;  // significand, then sign and exponent
  const Words indefinite = std::bit_cast<Words>(static_cast<long double>(root));
  EXPECT_EQ(indefinite[0], 0xC000000000000000u);
  EXPECT_EQ(indefinite[1] & 0xFFFF, 0xFFFFu);
}

// With overflow masked (the test's environment) the exponential is the library's, up to the
// largest extended result and infinity beyond it, and the control word is left as it was.
TEST(Evaluation, ExponentialIsTheLibrarysAndLeavesTheControlWord) {
  const uint16_t before = X87::controlWord();
  for (const int z : {-1, 0, 1, 709, 710, 11356}) {
    EXPECT_EQ(Evaluation::exponential(z), expl(static_cast<long double>(z))) << "z = " << z;
    EXPECT_EQ(X87::controlWord(), before) << "z = " << z;
  }
  for (const int z : {11357, 32767}) {
    EXPECT_EQ(Evaluation::exponential(z), HUGE_VALL) << "z = " << z;
    EXPECT_EQ(X87::controlWord(), before) << "z = " << z;
  }
}

#if !defined(_WIN32)  // under wine the failing builds' reports show the same (tests/windows)
// With the run's environment an exponential too large for extended precision traps, whether
// the library's expl raised the overflow itself or not; e^709 and e^11356 do not.
TEST(Evaluation, ExponentialOverflowTrapsWithTheRunsEnvironment) {
  const auto exponentialWithTraps = [](int z) {
    struct sigaction defaultAction = {};  // whatever handler a sanitizer runtime put in place
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGFPE, &defaultAction, nullptr);
    X87::resetEnvironment();
    volatile long double result = Evaluation::exponential(z);
    static_cast<void>(result);
    std::exit(0);
  };
  for (const int z : {11357, 32767}) {
    EXPECT_EXIT(exponentialWithTraps(z), testing::KilledBySignal(SIGFPE), "") << "z = " << z;
  }
  for (const int z : {709, 11356}) {
    EXPECT_EXIT(exponentialWithTraps(z), testing::ExitedWithCode(0), "") << "z = " << z;
  }
}
#endif
#endif  // x86-64

}  // namespace
