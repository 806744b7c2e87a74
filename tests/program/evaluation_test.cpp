#include "tabulation/evaluation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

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

TEST(Evaluation, SquareRootIsTheInstruction) {
  EXPECT_EQ(Evaluation::squareRoot(6.25L), 2.5L);
  EXPECT_EQ(Evaluation::squareRoot(2.0L), sqrtl(2.0L));  // both correctly rounded
}

}  // namespace
