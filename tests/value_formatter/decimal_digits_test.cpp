/*
 * Tests the steps that turn an 80-bit extended value into decimal digits: taking the bit pattern
 * apart, choosing a power-of-ten scale, scaling, and rounding to a budget of digits, together with
 * the big-integer arithmetic underneath. Tables fix the results for chosen patterns, while the
 * arithmetic is compared with a slower or independent calculation of the same number. The sampled
 * tests build a significand and an exponent, ask for the scale that suits a budget and pass it to
 * the 128-bit or the Bignum computation. Their generators have fixed seeds, so a failure repeats.
 * 128-bit results are compared as decimal text, which makes a mismatch readable.
 */
#include "format/decimal_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "format/decimal_bignum.h"
#include "format/decimal_extended_format.h"

namespace {

using Decimal::Uint128;

// Takes digits off the low end and inserts them at the front. The loop tests after its body, so
// zero gives "0" and not an empty text.
std::string decimalText(Uint128 value) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return text;
}

// The rounded digits as 0.d1 d2 … dL × 10^exponent, trailing zeros dropped.
struct RoundedDigits {
  std::string digits;
  // For 2.8 the digits are 0.28 × 10^1 when rounded short, so the exponent is 1; it counts the
  // digits before the decimal point when positive.
  int exponent;
};

// Brings the integer and power that roundToBudget returns into the form the tables use, and checks
// on the way that the integer has exactly `budget` digits. That must hold after a carry too:
// 0.99999999999 at 10 digits becomes 1000000000 × 10^-9, not an eleven-digit number.
RoundedDigits roundedDigits(const Decimal::ExtendedParts& parts, int budget) {
  const Decimal::BudgetDigits rounded =
      Decimal::roundToBudget(parts.significand, parts.exponent, budget);
  std::string digits = decimalText(rounded.digits);
  EXPECT_EQ(static_cast<int>(digits.size()), budget) << "the budget's digits, zeros kept";
  // A text of zeros only would end up empty, because npos + 1 is 0.
  digits.erase(digits.find_last_not_of('0') + 1);
  // Moving the point from behind the last digit to before the first adds `budget` to the power:
  // 27999999999999998 × 10^-16 with 17 digits is 0.27999999999999998 × 10^1.
  return {digits, rounded.power + budget};
}

#if TABULATE_X87_LONG_DOUBLE
// The fields of a long double, read from its bytes.
Decimal::ExtendedParts decodeExtended(long double value) {
  const Decimal::ExtendedBits bits = Decimal::extendedBitsOf(value);
  return Decimal::decodeExtendedBits(bits.signAndExponent, bits.significand);
}
#endif

// One pattern and the digits it must round to. The sign is the top bit of signAndExponent, with
// the exponent field, biased by 16383, below it; bit 63 of the significand is the explicit integer
// bit. 2.8 has field 0x4000, so it is 1.4 × 2^1.
struct DigitCase {
  const char* what;
  std::uint16_t signAndExponent;
  std::uint64_t significand;
  // Significant digits to keep; the cases use 10 for Single, 17 for Double and 21 for Extended.
  int budget;
  const char* digits;
  int exponent;
};

// Bit patterns, so that every case is one exact binary value.
const std::vector<DigitCase> kDigitCases = {
    {"2.8 (double)", 0x4000, 0xB333333333333000, 17, "27999999999999998", 1},
    {"0.295 (double)", 0x3FFD, 0x970A3D70A3D70800, 17, "29499999999999998", 0},
    {"0.1235 (double): rounds up to 1235", 0x3FFB, 0xFCED916872B02000, 17, "1235", 0},
    {"1.0", 0x3FFF, 0x8000000000000000, 17, "1", 1},
    {"1e30 (double)", 0x4062, 0xC9F2C9CD04675000, 17, "1", 31},
    {"0.99999999999 (double), Single: carry out of the first digit", 0x3FFE, 0xFFFFFFFFF5014000, 10,
     "1", 1},
    {"12345678905, Single: a half to even", 0x4020, 0xB7F7070E40000000, 10, "123456789", 11},
    {"12345678915, Single: a half to even", 0x4020, 0xB7F70710C0000000, 10, "1234567892", 11},
    {"smallest double denormal", 0x3BCD, 0x8000000000000000, 17, "49406564584124654", -323},
    {"smallest extended denormal", 0x0000, 1, 21, "364519953188247460253", -4950},
    {"largest extended denormal", 0x0000, 0x7FFFFFFFFFFFFFFF, 21, "33621031431120935059", -4931},
    {"pseudo-denormal 2^-16382", 0x0000, 0x8000000000000000, 21, "336210314311209350626", -4931},
    {"smallest normal 2^-16382", 0x0001, 0x8000000000000000, 21, "336210314311209350626", -4931},
    {"largest double, Extended", 0x43FE, 0xFFFFFFFFFFFFF800, 21, "179769313486231570815", 309},
    {"largest double, Single", 0x43FE, 0xFFFFFFFFFFFFF800, 10, "1797693135", 309},
    {"largest extended", 0x7FFE, 0xFFFFFFFFFFFFFFFF, 21, "118973149535723176502", 4933},
    {"largest extended, Double", 0x7FFE, 0xFFFFFFFFFFFFFFFF, 17, "11897314953572318", 4933},
};

// The half cases show ties going to the even digit: 12345678905 cut to ten digits stays
// 1234567890, whose zero is then dropped, while 12345678915 goes up to 1234567892.
TEST(RoundToBudget, RoundsTheExactExpansionToTheBudget) {
  for (const DigitCase& c : kDigitCases) {
    const Decimal::ExtendedParts parts =
        Decimal::decodeExtendedBits(c.signAndExponent, c.significand);
    ASSERT_EQ(parts.kind, Decimal::ExtendedClass::Finite) << c.what;
    const RoundedDigits digits = roundedDigits(parts, c.budget);
    EXPECT_EQ(digits.digits, c.digits) << c.what;
    EXPECT_EQ(digits.exponent, c.exponent) << c.what;
  }
}

#if TABULATE_X87_LONG_DOUBLE  // the long double forms exist where it is the x87 format
TEST(RoundToBudget, ReadsTheValueOfALongDouble) {
  // The literal is a double widened without change, so the digits show the double's error. 2.8L
  // would be close enough to 2.8 to round to "28" at 17 digits.
  const RoundedDigits digits = roundedDigits(decodeExtended(2.8), 17);
  EXPECT_EQ(digits.digits, "27999999999999998");
  EXPECT_EQ(digits.exponent, 1);
}
#endif

// A pattern and the fields expected from it. A finite value equals decodedSignificand ×
// 2^decodedExponent, apart from its sign; for the other classes the table expects both to be 0.
struct DecodeCase {
  const char* what;
  std::uint16_t signAndExponent;
  std::uint64_t significand;
  Decimal::ExtendedClass kind;
  bool negative;
  std::uint64_t decodedSignificand;
  // The exponent field less 16383 and less 63, as the significand is read as an integer: 1.0 gives
  // 16383 - 16446 = -63. Field 0 shares the exponent of field 1, -16445, so denormals and the
  // smallest normals join without a gap.
  int decodedExponent;
};

constexpr auto kZero = Decimal::ExtendedClass::Zero;
constexpr auto kFinite = Decimal::ExtendedClass::Finite;
constexpr auto kInfinity = Decimal::ExtendedClass::Infinity;
constexpr auto kNan = Decimal::ExtendedClass::NotANumber;

// The integer bit decides the odd encodings. With field 0 it may be set or clear and the value is
// finite; with a larger field a clear integer bit makes the pattern NotANumber, even where the
// significand is 0.
const std::vector<DecodeCase> kDecodeCases = {
    {"zero", 0x0000, 0, kZero, false, 0, 0},
    {"negative zero", 0x8000, 0, kZero, true, 0, 0},
    {"1.0", 0x3FFF, 0x8000000000000000, kFinite, false, 0x8000000000000000, -63},
    {"-2.5", 0xC000, 0xA000000000000000, kFinite, true, 0xA000000000000000, -62},
    {"smallest denormal", 0x0000, 1, kFinite, false, 1, -16445},
    {"pseudo-denormal", 0x0000, 0x8000000000000001, kFinite, false, 0x8000000000000001, -16445},
    {"smallest normal", 0x0001, 0x8000000000000000, kFinite, false, 0x8000000000000000, -16445},
    {"largest finite", 0x7FFE, 0xFFFFFFFFFFFFFFFF, kFinite, false, 0xFFFFFFFFFFFFFFFF, 16320},
    {"+infinity", 0x7FFF, 0x8000000000000000, kInfinity, false, 0, 0},
    {"-infinity", 0xFFFF, 0x8000000000000000, kInfinity, true, 0, 0},
    {"quiet NaN", 0x7FFF, 0xC000000000000000, kNan, false, 0, 0},
    {"negative quiet NaN", 0xFFFF, 0xC000000000000000, kNan, true, 0, 0},
    {"signalling NaN", 0x7FFF, 0x8000000000000001, kNan, false, 0, 0},
    {"pseudo-infinity", 0x7FFF, 0, kNan, false, 0, 0},
    {"pseudo-NaN", 0xFFFF, 0x4000000000000000, kNan, true, 0, 0},
    {"unnormal", 0x3FFF, 0x4000000000000000, kNan, false, 0, 0},
    {"unnormal zero", 0x0001, 0, kNan, false, 0, 0},
};

TEST(DecodeExtended, TakesEveryClassOfPatternApart) {
  for (const DecodeCase& c : kDecodeCases) {
    const Decimal::ExtendedParts parts =
        Decimal::decodeExtendedBits(c.signAndExponent, c.significand);
    EXPECT_EQ(parts.kind, c.kind) << c.what;
    // The sign is expected from zeros, infinities and NaNs as well, not just from finite values.
    EXPECT_EQ(parts.negative, c.negative) << c.what;
    EXPECT_EQ(parts.significand, c.decodedSignificand) << c.what;
    EXPECT_EQ(parts.exponent, c.decodedExponent) << c.what;
  }
}

#if TABULATE_X87_LONG_DOUBLE
TEST(DecodeExtended, ReadsTheBytesOfALongDouble) {
  const Decimal::ExtendedParts one = decodeExtended(1.0L);
  EXPECT_EQ(one.kind, kFinite);
  EXPECT_EQ(one.significand, 0x8000000000000000u);
  EXPECT_EQ(one.exponent, -63);
  // -0.0L compares equal to 0.0L, so only the decoded sign can tell them apart.
  const Decimal::ExtendedParts minusZero = decodeExtended(-0.0L);
  EXPECT_EQ(minusZero.kind, kZero);
  EXPECT_TRUE(minusZero.negative);
  // 0.1 is 1.6 × 2^-4, hence the exponent -4 - 63 = -67. Its binary digits repeat 1100, and
  // rounding to 64 bits raises the last hex digit from C to D.
  const Decimal::ExtendedParts tenth = decodeExtended(-0.1L);
  EXPECT_TRUE(tenth.negative);
  EXPECT_EQ(tenth.significand, 0xCCCCCCCCCCCCCCCDu);
  EXPECT_EQ(tenth.exponent, -67);
}
#endif

TEST(FloorLog10OfPowerOfTwo, IsExactOverTheWholeExtendedRange) {
  const long double log10OfTwo = std::log10(2.0L);
  for (int n = -16500; n <= 16500; ++n) {
    // The floor matters for negative n: -1 gives floor(-0.301) = -1, where truncation would give
    // 0. Apart from n = 0 the product is never a whole number, as log10 of 2 is irrational.
    const int expected = static_cast<int>(std::floor(n * log10OfTwo));
    ASSERT_EQ(Decimal::floorLog10OfPowerOfTwo(n), expected) << "n = " << n;
  }
}

TEST(Bignum, MultipliesShiftsAndDivides) {
  // 5^55 is the largest power of five that fits in 128 bits, so plain multiplication can still
  // check it.
  Uint128 fiveToThe55 = 1;
  for (int i = 0; i < 55; ++i) fiveToThe55 *= 5;
  Decimal::Bignum power(1);
  power.multiplyByPowerOfFive(55);
  EXPECT_EQ(decimalText(power.low128()), decimalText(fiveToThe55));
  EXPECT_EQ(decimalText(fiveToThe55), "277555756156289135105907917022705078125");
  EXPECT_EQ(power.bitLength(), 128);

  Decimal::Bignum shifted(0x8000000000000003);
  shifted.shiftLeft(1000);
  EXPECT_EQ(shifted.bitLength(), 1064);
  // shiftRight tells whether a one bit was shifted out. Here only the zeros added by shiftLeft
  // leave, so the answer is false and the number is back at 2^63 + 3.
  EXPECT_FALSE(shifted.shiftRight(1000));
  EXPECT_EQ(decimalText(shifted.low128()), "9223372036854775811");
  EXPECT_TRUE(shifted.shiftRight(1));  // the low bit was a one
  EXPECT_EQ(decimalText(shifted.low128()), "4611686018427387905");
  // A shift beyond the whole length still reports the lost ones and leaves zero.
  EXPECT_TRUE(shifted.shiftRight(200));
  EXPECT_TRUE(shifted.isZero());

  // (7 × 5^300 + 3) / 5^300 = 7, remainder 3.
  Decimal::Bignum divisor(1);
  divisor.multiplyByPowerOfFive(300);
  Decimal::Bignum dividend(7);
  dividend.multiplyByPowerOfFive(300);
  // divideBy returns the quotient and leaves the remainder in the dividend itself, so an exact
  // division empties it.
  EXPECT_EQ(decimalText(dividend.divideBy(divisor)), "7");
  EXPECT_TRUE(dividend.isZero());
  Decimal::Bignum sum(7);
  sum.multiplyByPowerOfFive(300);
  // The shift makes the quotient 83 bits long, so it needs more than one 64-bit limb.
  sum.shiftLeft(80);
  Decimal::Bignum bigDivisor(1);
  bigDivisor.multiplyByPowerOfFive(300);
  // 7 × 5^300 × 2^80 / 5^300 = 7 × 2^80, exactly.
  EXPECT_EQ(decimalText(sum.divideBy(bigDivisor)), "8462480737302404222943232");
  EXPECT_TRUE(sum.isZero());
  Decimal::Bignum small(1000);
  EXPECT_EQ(decimalText(small.divideBy(Decimal::Bignum(7))), "142");
  // 1000 = 142 × 7 + 6, and the 6 is what stays behind.
  EXPECT_EQ(decimalText(small.low128()), "6");
}

// Powers of five from the compile-time table and the factors after it, around the table's steps
// and up to the largest the conversion needs, against multiplying by 5 one step at a time.
TEST(Bignum, MultipliesByLargePowersOfFive) {
  for (int exponent : {27, 511, 512, 513, 539, 1023, 1024, 2600, 4607, 4608, 4609, 4972}) {
    // Starting from 1 gives the bare power; starting from all ones makes the products carry across
    // limbs from the first step.
    for (std::uint64_t start : {std::uint64_t{1}, std::uint64_t{0xFFFFFFFFFFFFFFFF}}) {
      Decimal::Bignum fast(start);
      fast.multiplyByPowerOfFive(exponent);
      Decimal::Bignum slow(start);
      for (int i = 0; i < exponent; ++i) slow.multiplyBy(5);
      EXPECT_TRUE(fast == slow) << "5^" << exponent << " × " << start;
      EXPECT_EQ(fast.bitLength(), slow.bitLength()) << "5^" << exponent << " × " << start;
    }
  }
}

// Long division where the first estimate of a quotient limb is too large and the step of adding
// the divisor back runs, where the estimate starts at 2^64, and one-limb divisors. Limbs least
// significant first.
TEST(Bignum, DividesALimbAtATime) {
  // Each case satisfies dividend = quotient × divisor + remainder, with the remainder below the
  // divisor.
  struct Case {
    std::vector<std::uint64_t> dividend;
    std::vector<std::uint64_t> divisor;
    Uint128 quotient;
    // Zero is written as {0} or as no limbs at all, and either must compare equal to a dividend
    // that divided exactly.
    std::vector<std::uint64_t> remainder;
  };
  constexpr std::uint64_t kTop = 0x8000000000000000;
  constexpr std::uint64_t kOnes = 0xFFFFFFFFFFFFFFFF;
  // In the first case the top limbs alone suggest 2^63 / 2^61 = 4, but 4 × 1 is more than the low
  // limb 3. The quotient is therefore 3, with 2^61 left in the top limb.
  const std::vector<Case> cases = {
      {{3, 0, kTop}, {1, 0, 0x2000000000000000}, 3, {0, 0, 0x2000000000000000}},
      {{0, kOnes - 1, kTop}, {kOnes, kTop}, kOnes, {kOnes, 0x7FFFFFFFFFFFFFFF}},
      {{0, 0, kTop, 0x7FFFFFFFFFFFFFFF}, {1, 0, kTop}, kOnes - 1, {2, kOnes, 0x7FFFFFFFFFFFFFFF}},
      {{0, kOnes - 1, 0, kTop}, {kOnes, 0, kTop}, kOnes, {kOnes, kOnes, 0x7FFFFFFFFFFFFFFF}},
      {{0, kOnes, kOnes, 0x7FFFFFFFFFFFFFFF},
       {kOnes, kOnes, kTop},
       kOnes - 1,
       {kOnes - 1, kOnes, 1}},
      {{5, 7}, {3}, (static_cast<Uint128>(2) << 64) + 0x5555555555555557, {0}},
      {{kOnes, kOnes}, {kOnes, kOnes}, 1, {}},
      {{1}, {2}, 0, {1}},
  };
  for (const Case& c : cases) {
    // Not const, and built anew for each case, because the division turns it into the remainder.
    Decimal::Bignum number =
        Decimal::Bignum::fromLimbs(c.dividend.data(), static_cast<int>(c.dividend.size()));
    const Decimal::Bignum divisor =
        Decimal::Bignum::fromLimbs(c.divisor.data(), static_cast<int>(c.divisor.size()));
    EXPECT_EQ(decimalText(number.divideBy(divisor)), decimalText(c.quotient))
        << "dividend limb 0: " << c.dividend[0];
    EXPECT_TRUE(number == Decimal::Bignum::fromLimbs(c.remainder.data(),
                                                     static_cast<int>(c.remainder.size())))
        << "dividend limb 0: " << c.dividend[0];
  }
}

int digitCount(Uint128 value) {
  return static_cast<int>(decimalText(value).size());
}

// A significand with its top bit set, like every normal extended value; or a double's 53 bits
// at the top; or a few bits only; or a power of five times a small odd number, whose multiples
// by powers of two have short decimal expansions that end in exact halves.
std::uint64_t randomSignificand(std::mt19937_64& random) {
  const std::uint64_t bits = random();
  switch (random() % 4) {
    case 0: return bits | 0x8000000000000000;
    // Clearing the low 11 of 64 bits leaves the 53 of a double.
    case 1: return (bits | 0x8000000000000000) & ~std::uint64_t{0x7FF};
    // Setting the low bit keeps the result from being zero after a long shift.
    case 2: return (bits >> (random() % 64)) | 1;
    default: {
      // An odd number from 1 to 15, multiplied by 5 at most 24 times; 15 × 5^24 is about 8.9 ×
      // 10^17, so it cannot overflow 64 bits.
      std::uint64_t m = 2 * (bits % 8) + 1;
      for (int k = static_cast<int>(random() % 25); k > 0; --k) m *= 5;
      return m;
    }
  }
}

// Across every magnitude the chosen scale leaves budget + 1 or budget + 2 digits.
TEST(ScaleForBudget, LeavesOneOrTwoDigitsPastTheBudget) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 600; ++i) {
    const std::uint64_t m = randomSignificand(random);
    const int bitLength = -16444 + static_cast<int>(random() % (16384 + 16444 + 1));
    // Places m × 2^e between 2^(bitLength - 1) and 2^bitLength whatever the length of m, so the
    // magnitude is spread evenly and does not depend on the kind of significand drawn.
    const int e = bitLength - std::bit_width(m);
    // Skips exponents that no decoded extended value has: a long m near the bottom of the range
    // falls below -16445, and a short one near the top goes above 16320.
    if (e < -16445 || e > 16320) continue;
    for (int budget : {10, 17, 21}) {
      const int scale = Decimal::scaleForBudget(m, e, budget);
      const int count = digitCount(Decimal::scaleWithBignum(m, e, scale).digits);
      ASSERT_TRUE(count == budget + 1 || count == budget + 2)
          << "m = " << m << ", e = " << e << ", budget " << budget << ": " << count;
    }
  }
}

// Around the edges of the 128-bit range (bit lengths near -115, near 0 where the scale changes
// sign, and near 128) both computations run at the budget's scale and its neighbours, and must
// give the same digits and the same inexact bit.
TEST(ScaleWith128Bits, AgreesWithTheBignumAroundItsLimits) {
  std::mt19937_64 random(7);
  int fastCount = 0;
  int fallbackCount = 0;
  for (int bitLength = -160; bitLength <= 160; ++bitLength) {
    for (int sample = 0; sample < 6; ++sample) {
      const std::uint64_t m = randomSignificand(random);
      const int e = bitLength - std::bit_width(m);
      for (int budget : {10, 17, 21}) {
        const int budgetScale = Decimal::scaleForBudget(m, e, budget);
        // Scales next to the chosen one give digit counts outside the usual range, which brings
        // the 128-bit computation closer to its limits.
        for (int scale = budgetScale - 2; scale <= budgetScale + 1; ++scale) {
          Decimal::ScaledValue fast{};
          // A false return means the 128-bit computation declined this scale, so there is nothing
          // to compare. Only the budget's own scale is counted, so the neighbours cannot inflate
          // the totals below.
          if (!Decimal::scaleWith128Bits(m, e, scale, fast)) {
            if (scale == budgetScale) ++fallbackCount;
            continue;
          }
          if (scale == budgetScale) ++fastCount;
          const Decimal::ScaledValue exact = Decimal::scaleWithBignum(m, e, scale);
          ASSERT_EQ(decimalText(fast.digits), decimalText(exact.digits))
              << "m = " << m << ", e = " << e << ", scale " << scale;
          // The inexact bit must agree too, since it alone separates an exact half from a value
          // slightly above it once the remaining digits are cut off.
          ASSERT_EQ(fast.inexact, exact.inexact) << "m = " << m << ", e = " << e;
        }
      }
    }
  }
  // The sweep crossed the limits: both computations did real work at the budget's scale.
  EXPECT_GT(fastCount, 1000);
  // Without these two counts the test would also pass if the 128-bit computation declined
  // everything, as no comparison would then run.
  EXPECT_GT(fallbackCount, 300);
}

// Doubles of everyday magnitude never need the Bignum.
TEST(ScaleWith128Bits, CoversTheEverydayRange) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 2000; ++i) {
    // Bit lengths from -110 to 127, just inside the limits that the sweep above crosses.
    const int bitLength = -110 + static_cast<int>(random() % 238);  // about 10^-33 to 2^128
    const std::uint64_t m = randomSignificand(random);
    const int e = bitLength - std::bit_width(m);
    for (int budget : {10, 17, 21}) {
      Decimal::ScaledValue scaled{};
      // Only acceptance is checked here; the digits are compared with the Bignum's in the sweep
      // above.
      ASSERT_TRUE(Decimal::scaleWith128Bits(m, e, Decimal::scaleForBudget(m, e, budget), scaled))
          << "m = " << m << ", e = " << e << ", budget " << budget;
    }
  }
}

}  // namespace
