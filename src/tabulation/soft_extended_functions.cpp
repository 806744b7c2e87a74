// e^a and sin(a) of the software extended type, in integer fixed point, rounded once.
//
// Method and bound. Both work on 128-bit fixed-point numbers and round the result once to the
// extended format (SoftRounding), always with the sticky bit set: neither value is ever exact
// for a nonzero argument, so the rounding can never take an approximation for a tie.
//
// e^a: a = k · ln 2 + r with k = round(a / ln 2) and |r| ≤ ln 2 / 2 + 2^−100; then
// e^a = 2^k · e^r, e^r by its Taylor series at 2^−124. a is taken at 2^−112 (exact for
// |a| ≥ 2^−49; below that a's lost bits are under 2^−112 absolute, which is the relative error of
// the result), ln 2 at 2^−128 relative, so k · ln 2 is off by at most 2^15 · 2^−128 = 2^−113
// absolute; the series' 30-odd truncated products add 2^−119. The relative error of e^r before
// the rounding is below 2^−111. |a| < 2^−100 gives 1 (inexact); |a| ≥ 2^14 gives +∞ (overflow)
// or +0 (underflow) at once.
//
// sin(a): a · 2/π reduced modulo 4 by Payne and Hanek's method: a = m · 2^e times a 256-bit
// window of 2/π that starts at the first bit whose product with m is not a multiple of 4
// (16640 bits of 2/π cover every exponent); the bits beyond the window add less than
// 2^(64 + 2 − 256) = 2^−190 to the product. The product's two integer bits give the quadrant q
// and its fraction f, taken into [−1/2, 1/2), gives r = f · π/2 with π/2 at 2^−128 relative.
// The relative error of r is that 2^−190 over |f|. Of the 2^79 finite extended arguments none is
// expected to come closer to a multiple of π/2 than |f| ≈ 2^−85 (the fractions are spread
// evenly), so r is good to about 2^−105 relative; the arguments next to multiples of π/2 in the
// tests agree with sinl. sin r and cos r
// come from their Taylor series in r² at 2^−126 (r itself kept separate, so tiny r lose
// nothing). The result is within about 2^−104 of sin(a) relative to its size.
//
// Both bounds lie far below half an ulp (2^−64 relative): the delivered value is the correctly
// rounded one unless the exact value lies within about 2^−104 (relative) of a rounding
// boundary, and it is within 1 ulp of the exact value always.

#include <bit>
#include <cstdint>

#include "tabulation/soft_extended.h"
#include "tabulation/soft_extended_constants.h"
#include "tabulation/soft_extended_rounding.h"

using Uint128 = SoftExtended::Uint128;
using Flags = SoftExtended::Flags;

namespace {

namespace Constants = SoftExtendedConstants;

constexpr Uint128 words(std::uint64_t high, std::uint64_t low) {
  return (static_cast<Uint128>(high) << 64) | low;
}

// The 256-bit product of two 128-bit numbers.
struct Wide {
  Uint128 high;
  Uint128 low;
};
Wide multiplyWide(Uint128 a, Uint128 b) {
  const auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  const Uint128 p00 = static_cast<Uint128>(a0) * b0;
  const Uint128 p01 = static_cast<Uint128>(a0) * b1;
  const Uint128 p10 = static_cast<Uint128>(a1) * b0;
  const Uint128 p11 = static_cast<Uint128>(a1) * b1;
  const Uint128 middle =
      (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
  return {p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64),
          (middle << 64) | static_cast<std::uint64_t>(p00)};
}

// (a · b) / 2^shift for 0 < shift < 128, truncated; the result must fit in 128 bits.
Uint128 multiplyShifted(Uint128 a, Uint128 b, int shift) {
  const Wide product = multiplyWide(a, b);
  return (product.high << (128 - shift)) | (product.low >> shift);
}

int leadingZeros(Uint128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  return high != 0 ? std::countl_zero(high)
                   : 64 + std::countl_zero(static_cast<std::uint64_t>(value));
}

SoftExtended one() {
  return SoftExtended::fromBits(16383, 0x8000000000000000u);
}

// Operands that decide the result before any arithmetic, and the denormal condition, which
// the functions raise for a denormal operand.
bool specialOrDenormal(SoftExtended a, SoftExtended& result, Flags& flags) {
  if (specialOperand(a, result, flags)) return true;
  if (a.isDenormal()) flags.denormal = true;
  return false;
}

}  // namespace

SoftExtended exponential(SoftExtended a, Flags& flags) {
  SoftExtended result;
  if (specialOrDenormal(a, result, flags)) return result;
  if (a.isInfinity()) return a.signBit() ? SoftExtended() : a;  // e^−∞ = +0, e^+∞ = +∞
  if (a.isZero()) return one();

  const SoftExtended::Scaled x = a.scaled();  // |a| in [2^(exponent + 63), 2^(exponent + 64))
  if (x.exponent + 64 <= -100) {
    flags.inexact = true;
    return one();
  }
  if (x.exponent + 63 >= 14) {
    // |a| ≥ 2^14: e^a lies beyond the extended range, above or below.
    return SoftExtended::fromScaled(false, x.negative ? -40000 : 40000, 1, true, flags);
  }

  // |a| · 2^112, below 2^126.
  const int toFixed = x.exponent + 112;
  const Uint128 magnitude = toFixed >= 0 ? static_cast<Uint128>(x.significand) << toFixed
                                         : static_cast<Uint128>(x.significand) >> -toFixed;

  // k = round(|a| / ln 2): |a| · 2^112 · (2^127 / ln 2) / 2^239, rounded.
  const Uint128 inverseLn2 = words(Constants::kInverseLn2[0], Constants::kInverseLn2[1]);
  const Wide quotient = multiplyWide(magnitude, inverseLn2);
  // The product is below 2^253; k is bits 239 and up, the round bit is bit 238.
  const Uint128 roundBit = (quotient.high >> (238 - 128)) & 1;
  const auto k = static_cast<std::int64_t>((quotient.high >> (239 - 128)) + roundBit);

  // r = |a| − k · ln 2, at 2^−112: k · (ln 2 · 2^128) / 2^16, rounded.
  const Uint128 ln2 = words(Constants::kLn2[0], Constants::kLn2[1]);
  const Wide kLn2 = multiplyWide(static_cast<Uint128>(k), ln2);
  const Uint128 kLn2Fixed = ((kLn2.high << 112) | (kLn2.low >> 16)) + ((kLn2.low >> 15) & 1);
  bool rNegative = magnitude < kLn2Fixed;
  Uint128 r = rNegative ? kLn2Fixed - magnitude : magnitude - kLn2Fixed;
  // e^a = 2^±k · e^±r.
  if (x.negative) rNegative = !rNegative;
  const std::int64_t scale = x.negative ? -k : k;

  // e^±r = Σ (±r)^n / n!, at 2^−124; |r| < 0.35.
  r <<= 12;
  constexpr Uint128 kOne = Uint128{1} << 124;
  Uint128 sum = kOne;
  Uint128 term = kOne;
  for (unsigned n = 1; term != 0; ++n) {
    term = multiplyShifted(term, r, 124) / n;
    if (rNegative && (n & 1) != 0) {
      sum -= term;
    } else {
      sum += term;
    }
  }
  return SoftExtended::fromScaled(false, static_cast<std::int32_t>(scale - 124), sum, true, flags);
}

namespace {

// Bits [first, first + 256) of 2/π as a 256-bit number, four words, most significant first;
// bit i of 2/π (counted from 0) has the value 2^−(i + 1).
void twoOverPiWindow(int first, std::uint64_t window[4]) {
  constexpr int kWords = sizeof Constants::kTwoOverPi / sizeof Constants::kTwoOverPi[0];
  const int word = first / 64;
  const int bit = first % 64;
  auto at = [](int index) { return index < kWords ? Constants::kTwoOverPi[index] : 0; };
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t high = at(word + i);
    const std::uint64_t low = at(word + i + 1);
    window[i] = bit == 0 ? high : (high << bit) | (low >> (64 - bit));
  }
}

// A 320-bit number as five words, least significant first.
struct Number320 {
  std::uint64_t word[5];

  bool bit(int index) const {
    return index >= 0 && index < 320 && ((word[index / 64] >> (index % 64)) & 1) != 0;
  }
  // Keeps the bits below `count` (0 ≤ count).
  void keepBelow(int count) {
    for (int i = 0; i < 5; ++i) {
      const int low = 64 * i;
      if (count <= low) {
        word[i] = 0;
      } else if (count < low + 64) {
        word[i] &= (std::uint64_t{1} << (count - low)) - 1;
      }
    }
  }
  // 2^count − this, for a value below 2^count (count ≤ 320).
  void complementBelow(int count) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < 5; ++i) {
      const std::uint64_t before = word[i];
      word[i] = 0 - before - borrow;
      borrow = (before != 0 || borrow != 0) ? 1 : 0;
    }
    keepBelow(count);
  }
  // The index of the highest set bit, −1 for zero.
  int highestBit() const {
    for (int i = 4; i >= 0; --i) {
      if (word[i] != 0) return 64 * i + 63 - std::countl_zero(word[i]);
    }
    return -1;
  }
  // The 128 bits from `top` downward (bit `top` becomes bit 127), zeros below bit 0.
  Uint128 bitsFrom(int top) const {
    Uint128 result = 0;
    for (int i = 0; i < 128; ++i) {
      result = (result << 1) | (bit(top - i) ? 1 : 0);
    }
    return result;
  }
};

// Σ (−1)^n w^n / ((2n + odd)!) at 2^−126, for w = r² < 0.62 at 2^−126: the series of sin r / r
// (odd) or of cos r.
Uint128 trigonometricSeries(Uint128 w, bool odd) {
  constexpr Uint128 kOne = Uint128{1} << 126;
  Uint128 sum = kOne;
  Uint128 term = kOne;
  for (unsigned n = 1; term != 0; ++n) {
    const unsigned divisor = odd ? (2 * n) * (2 * n + 1) : (2 * n - 1) * (2 * n);
    term = multiplyShifted(term, w, 126) / divisor;
    if ((n & 1) != 0) {
      sum -= term;
    } else {
      sum += term;
    }
  }
  return sum;
}

}  // namespace

SoftExtended sine(SoftExtended a, Flags& flags) {
  SoftExtended result;
  if (specialOrDenormal(a, result, flags)) return result;
  if (a.isInfinity()) {
    flags.invalid = true;
    return SoftExtended::defaultNan();
  }
  if (a.isZero()) return a;

  const SoftExtended::Scaled x = a.scaled();  // |a| = m · 2^e
  // Bits of 2/π from index `first` on (value 2^−(first + 1) and below): those above give
  // multiples of 4 in m · 2^e · 2/π.
  const int first = x.exponent - 2 >= 0 ? x.exponent - 2 : 0;
  std::uint64_t window[4];
  twoOverPiWindow(first, window);
  // product = m · window; |a| · 2/π ≈ product · 2^(e − first − 256).
  Number320 product{};
  Uint128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    const Uint128 partial = static_cast<Uint128>(x.significand) * window[3 - i] + carry;
    product.word[i] = static_cast<std::uint64_t>(partial);
    carry = partial >> 64;
  }
  product.word[4] = static_cast<std::uint64_t>(carry);
  // The bit of product with the value 1.
  const int unit = first + 256 - x.exponent;

  int quadrant = (product.bit(unit) ? 1 : 0) + (product.bit(unit + 1) ? 2 : 0);
  const bool fractionWhole = unit >= 320;
  if (!fractionWhole) product.keepBelow(unit);
  bool rNegative = false;
  if (product.bit(unit - 1)) {  // f ≥ 1/2: take f − 1 in the next quadrant
    product.complementBelow(unit);
    rNegative = true;
    quadrant = (quadrant + 1) & 3;
  }
  const int top = product.highestBit();
  if (top < 0) {  // a · 2/π an integer to 2^−190: cannot happen for extended arguments
    flags.inexact = true;
    return SoftExtended::fromBits(a.signBit() ? 0x8000 : 0, 0);
  }
  // |f| = g · 2^(top − 127 − unit), g with bit 127 set; |r| = |f| · π/2.
  const Uint128 g = product.bitsFrom(top);
  const Uint128 halfPi = words(Constants::kHalfPi[0], Constants::kHalfPi[1]);  // π/2 · 2^127
  Uint128 rMagnitude = multiplyWide(g, halfPi).high;  // |f| · π/2 · 2^−1 in g's scale
  std::int64_t rExponent = static_cast<std::int64_t>(top) - 127 - unit + 1;  // |r| = R · 2^this
  const int normalise = leadingZeros(rMagnitude);
  rMagnitude <<= normalise;
  rExponent -= normalise;

  // w = r² at 2^−126: R² · 2^(2 · rExponent + 126).
  const Wide square = multiplyWide(rMagnitude, rMagnitude);
  const std::int64_t shift = -(2 * rExponent + 126);  // at least 130: |r| < 1
  Uint128 w = 0;
  if (shift < 256) {
    w = shift >= 128 ? square.high >> (shift - 128)
                     : (square.high << (128 - shift)) | (square.low >> shift);
  }

  bool negative;
  std::int64_t exponent;
  Uint128 significand;
  if ((quadrant & 1) == 0) {  // ±sin r
    const Wide value = multiplyWide(rMagnitude, trigonometricSeries(w, true));
    significand = value.high;
    exponent = rExponent - 126 + 128;
    negative = (quadrant == 2) != rNegative;
  } else {  // ±cos r
    significand = trigonometricSeries(w, false);
    exponent = -126;
    negative = quadrant == 3;
  }
  if (a.signBit()) negative = !negative;
  return SoftExtended::fromScaled(negative, static_cast<std::int32_t>(exponent), significand, true,
                                  flags);
}
