// The software extended type against the real x87, operation by operation, over seeded operand
// pairs: every result bit-identical, every raised condition the same. x86-64 only.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "soft_extended/operands.h"
#include "soft_extended/x87_reference.h"

namespace {

using SoftOperands::Binary;
using SoftOperands::Random;

constexpr int kPairs = 1'000'000;

// Sign and exponent, a colon, then the significand, in hex without leading zeros.
std::string hex(SoftExtended value) {
  std::ostringstream text;
  text << std::hex << value.signAndExponent() << ':' << value.significand();
  return text.str();
}

// Counts what the x87 did over the cases, so that a test also shows its operands reached the
// places that matter: each exception bit, and denormal results.
struct Coverage {
  // Indexed by bit of the x87 status word: 0 invalid, 1 denormal operand, 2 division by zero, 3
  // overflow, 4 underflow, 5 inexact.
  int raised[6] = {};
  int denormalResults = 0;

  void count(std::uint16_t status, bool denormalResult) {
    for (int bit = 0; bit < 6; ++bit) raised[bit] += (status >> bit) & 1;
    denormalResults += denormalResult ? 1 : 0;
  }
};

struct Mismatches {
  int count = 0;
  std::string first;

  // Counts every mismatch but keeps the text of the first eight, so a broken operation doesn't
  // print a million lines.
  void add(const std::string& what) {
    if (++count <= 8) first += what + "\n";
  }
};

class Differential : public testing::TestWithParam<Binary> {};

TEST_P(Differential, ResultsAndConditionsAreTheX87s) {
  const Binary operation = GetParam();
  // Each operation has its own fixed seed, so the case number in a message leads back to the same
  // operands.
  Random random(0x5EED0000u + static_cast<unsigned>(operation));
  Mismatches mismatches;
  Coverage coverage;
  for (int i = 0; i < kPairs; ++i) {
    SoftExtended a, b;
    SoftOperands::pair(operation, random, a, b);
    // Fresh for each case, so a condition raised earlier can't hide one that is missing now.
    SoftExtended::Flags flags;
    SoftExtended soft;
    switch (operation) {
      case Binary::Add: soft = add(a, b, flags); break;
      case Binary::Subtract: soft = subtract(a, b, flags); break;
      case Binary::Multiply: soft = multiply(a, b, flags); break;
      case Binary::Divide: soft = divide(a, b, flags); break;
    }
    const X87Reference::Result x87 = X87Reference::binary(operation, a, b);
    coverage.count(x87.status, x87.value.isDenormal());
    if (!(soft == x87.value) || SoftOperands::statusBits(flags) != x87.status) {
      std::ostringstream what;
      // The case number is written before std::hex, which stays in force for both status values
      // after it.
      what << "case " << i << ": " << hex(a) << " op " << hex(b) << " gives " << hex(soft)
           << " status " << std::hex << SoftOperands::statusBits(flags) << ", x87 "
           << hex(x87.value) << " status " << x87.status;
      mismatches.add(what.str());
    }
  }
  EXPECT_EQ(mismatches.count, 0) << mismatches.first;
  // Every condition the operation can raise was raised many times, and results were denormal.
  // A sum is never both tiny and inexact, so it never underflows.
  const bool sum = operation == Binary::Add || operation == Binary::Subtract;
  for (int bit = 0; bit < 6; ++bit) {
    // Only a division can raise division by zero.
    if (bit == 2 && operation != Binary::Divide) continue;
    if (bit == 4 && sum) continue;
    // Overflow needs two huge operands that reinforce each other in a sum, so 200 is enough there;
    // other conditions need more than 1000.
    EXPECT_GT(coverage.raised[bit], bit == 3 && sum ? 200 : 1000) << "status bit " << bit;
  }
  EXPECT_GT(coverage.denormalResults, 1000);
}

std::string operationName(const testing::TestParamInfo<Binary>& info) {
  // Indexed by the enumerator's value, so the names have to stay in the order of Binary. They end
  // up in the test names, where they must be unique.
  static const char* const kNames[] = {"Add", "Subtract", "Multiply", "Divide"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Operations, Differential,
                         testing::Values(Binary::Add, Binary::Subtract, Binary::Multiply,
                                         Binary::Divide),
                         operationName);

TEST(DifferentialSquareRoot, ResultsAndConditionsAreTheX87s) {
  Random random(0x5EED1000u);
  Mismatches mismatches;
  Coverage coverage;
  for (int i = 0; i < kPairs; ++i) {
    const SoftExtended a = SoftOperands::operand(random);
    SoftExtended::Flags flags;
    const SoftExtended soft = squareRoot(a, flags);
    const X87Reference::Result x87 = X87Reference::squareRoot(a);
    coverage.count(x87.status, x87.value.isDenormal());
    if (!(soft == x87.value) || SoftOperands::statusBits(flags) != x87.status) {
      mismatches.add("case " + std::to_string(i) + ": " + hex(a) + " gives " + hex(soft) +
                     " status " + std::to_string(SoftOperands::statusBits(flags)) + ", x87 " +
                     hex(x87.value) + " status " + std::to_string(x87.status));
    }
  }
  EXPECT_EQ(mismatches.count, 0) << mismatches.first;
  // Bits 2 to 4 are not asked for: a root roughly halves the exponent, so even the largest or
  // smallest operand gives a normal result.
  EXPECT_GT(coverage.raised[0], 1000);  // invalid: negative operands, signalling NaNs
  EXPECT_GT(coverage.raised[1], 1000);  // denormal operands
  EXPECT_GT(coverage.raised[5], 1000);  // inexact
}

TEST(DifferentialStore, DoubleBitsAndConditionsAreTheX87s) {
  Random random(0x5EED2000u);
  Mismatches mismatches;
  Coverage coverage;
  for (int i = 0; i < kPairs; ++i) {
    const SoftExtended a = SoftOperands::operand(random);
    SoftExtended::Flags flags;
    const double soft = a.toDouble(flags);
    std::uint64_t softBits;
    // Compares bits because == on doubles would call a NaN unequal to itself and take -0 for +0.
    std::memcpy(&softBits, &soft, sizeof softBits);
    std::uint64_t x87Bits;
    const std::uint16_t status = X87Reference::toDouble(a, x87Bits);
    // A denormal double has a zero exponent field and a nonzero fraction. Shifting left by 12
    // drops sign and exponent, so bits of 1 count and either zero does not.
    coverage.count(status, ((x87Bits >> 52) & 0x7FF) == 0 && (x87Bits << 12) != 0);
    if (softBits != x87Bits || SoftOperands::statusBits(flags) != status) {
      std::ostringstream what;
      what << "case " << i << ": " << hex(a) << " gives " << std::hex << softBits << " status "
           << SoftOperands::statusBits(flags) << ", x87 " << x87Bits << " status " << status;
      mismatches.add(what.str());
    }
  }
  EXPECT_EQ(mismatches.count, 0) << mismatches.first;
  // Bits 1 and 2 are left out, since a store to double raises neither.
  for (int bit : {0, 3, 4, 5}) EXPECT_GT(coverage.raised[bit], 1000) << "status bit " << bit;
  EXPECT_GT(coverage.denormalResults, 1000);
}

TEST(DifferentialConversion, DoublesAreTheX87s) {
  Random random(0x5EED3000u);
  Mismatches mismatches;
  Coverage coverage;
  for (int i = 0; i < kPairs; ++i) {
    const double value = SoftOperands::doubleOperand(random);
    SoftExtended::Flags flags;
    const SoftExtended soft = SoftExtended::fromDouble(value, flags);
    const X87Reference::Result x87 = X87Reference::fromDouble(value);
    // No denormal results to count: the extended exponent range is so much wider that even the
    // smallest double, 2^-1074, becomes a normal value.
    coverage.count(x87.status, false);
    if (!(soft == x87.value) || SoftOperands::statusBits(flags) != x87.status) {
      mismatches.add("case " + std::to_string(i) + ": gives " + hex(soft) + " status " +
                     std::to_string(SoftOperands::statusBits(flags)) + ", x87 " + hex(x87.value) +
                     " status " + std::to_string(x87.status));
    }
  }
  EXPECT_EQ(mismatches.count, 0) << mismatches.first;
  EXPECT_GT(coverage.raised[0], 1000);  // signalling NaNs
  EXPECT_GT(coverage.raised[1], 1000);  // denormal doubles
}

TEST(DifferentialConversion, EverySixteenBitIntegerIsTheX87s) {
  Mismatches mismatches;
  // The counter is an int because a 16-bit one could never pass 32767 and the loop would not end.
  for (int i = -32768; i <= 32767; ++i) {
    const auto value = static_cast<std::int16_t>(i);
    const SoftExtended soft = SoftExtended::fromInt16(value);
    const X87Reference::Result x87 = X87Reference::fromInt16(value);
    // The soft conversion takes no flags, so the x87 has to raise nothing either; 16 bits fit the
    // 64-bit significand exactly.
    if (!(soft == x87.value) || x87.status != 0) {
      mismatches.add(std::to_string(i) + " gives " + hex(soft) + ", x87 " + hex(x87.value));
    }
  }
  EXPECT_EQ(mismatches.count, 0) << mismatches.first;
}

}  // namespace
