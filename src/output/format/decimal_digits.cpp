#include "format/decimal_digits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace Decimal {

namespace {

constexpr int kWordBits = 64;
// 5^55 is the largest power of five below 2^128 (5^27 below 2^64), 10^38 the largest power of ten.
constexpr int kMaxFastPowerOfFive = 55;
constexpr int kMaxWordPowerOfFive = 27;
constexpr int kMaxPowerOfTen = 38;

template <int kCount>
constexpr std::array<Uint128, kCount> powersOf(unsigned base) {
  std::array<Uint128, kCount> powers{};
  Uint128 power = 1;
  for (int i = 0; i < kCount; ++i) {
    powers[i] = power;
    power *= base;
  }
  return powers;
}

constexpr auto kPowersOfFive = powersOf<kMaxFastPowerOfFive + 1>(5);
constexpr auto kPowersOfTen = powersOf<kMaxPowerOfTen + 1>(10);

constexpr Uint128 joinWords(std::uint64_t high, std::uint64_t low) {
  return (static_cast<Uint128>(high) << kWordBits) | low;
}

// The 192-bit number word[2]:word[1]:word[0] shifted right by `bits` (> 0); false when the
// result needs more than 128 bits.
bool shiftRight192(const std::uint64_t (&word)[3], int bits, ScaledValue& result) {
  if (word[2] == 0 && bits < 2 * kWordBits) {
    // The usual case: the product already fits 128 bits.
    const Uint128 value = joinWords(word[1], word[0]);
    const Uint128 droppedMask = (static_cast<Uint128>(1) << bits) - 1;
    result = {value >> bits, (value & droppedMask) != 0};
    return true;
  }
  if (bits >= 3 * kWordBits) {
    result = {0, (word[0] | word[1] | word[2]) != 0};
    return true;
  }
  const int wordShift = bits / kWordBits;
  const int bitShift = bits % kWordBits;
  bool inexact = false;
  for (int i = 0; i < wordShift; ++i) inexact |= word[i] != 0;
  if (bitShift != 0) inexact |= (word[wordShift] & ((std::uint64_t{1} << bitShift) - 1)) != 0;
  std::uint64_t shifted[3] = {0, 0, 0};
  for (int i = 0; i + wordShift < 3; ++i) {
    shifted[i] = word[i + wordShift] >> bitShift;
    if (bitShift != 0 && i + wordShift + 1 < 3) {
      shifted[i] |= word[i + wordShift + 1] << (kWordBits - bitShift);
    }
  }
  if (shifted[2] != 0) return false;
  result = {joinWords(shifted[1], shifted[0]), inexact};
  return true;
}

// m × 2^e × 10^s = (m × 5^s) × 2^(e + s) for s >= 0. With 5^s below 2^128 the product m × 5^s
// takes at most 192 bits, so it is formed exactly in three words and then shifted.
bool scaleUpWith128Bits(std::uint64_t m, int e, int s, ScaledValue& result) {
  if (s > kMaxFastPowerOfFive) return false;
  const Uint128 five = kPowersOfFive[s];
  if (s <= kMaxWordPowerOfFive) {
    // One word times one word: the product already fits 128 bits.
    const Uint128 product = static_cast<Uint128>(m) * static_cast<std::uint64_t>(five);
    const int shift = e + s;
    if (shift < 0) {
      if (shift <= -2 * kWordBits) {
        result = {0, product != 0};
      } else {
        const Uint128 droppedMask = (static_cast<Uint128>(1) << -shift) - 1;
        result = {product >> -shift, (product & droppedMask) != 0};
      }
      return true;
    }
    if (shift >= 2 * kWordBits || (shift > 0 && (product >> (2 * kWordBits - shift)) != 0)) {
      return false;
    }
    result = {product << shift, false};
    return true;
  }
  const Uint128 low = static_cast<Uint128>(m) * static_cast<std::uint64_t>(five);
  const Uint128 high = static_cast<Uint128>(m) * static_cast<std::uint64_t>(five >> kWordBits);
  const Uint128 middle = (low >> kWordBits) + static_cast<std::uint64_t>(high);
  const std::uint64_t word[3] = {static_cast<std::uint64_t>(low),
                                 static_cast<std::uint64_t>(middle),
                                 static_cast<std::uint64_t>(high >> kWordBits) +
                                     static_cast<std::uint64_t>(middle >> kWordBits)};
  const int shift = e + s;
  if (shift < 0) return shiftRight192(word, -shift, result);
  if (word[2] != 0 || shift >= 2 * kWordBits) return false;
  const Uint128 product = joinWords(word[1], word[0]);
  if (shift > 0 && (product >> (2 * kWordBits - shift)) != 0) return false;
  result = {product << shift, false};
  return true;
}

// m × 2^e / 10^c for c > 0. With e < 0 the bits below the binary point go first:
// floor(floor(m / 2^-e) / 10^c) = floor(m / (2^-e × 10^c)), and the result is inexact when
// either step drops something.
bool scaleDownWith128Bits(std::uint64_t m, int e, int c, ScaledValue& result) {
  if (c > kMaxPowerOfTen) return false;
  Uint128 value;
  bool inexact;
  if (e >= 0) {
    if (std::bit_width(m) + e > 2 * kWordBits) return false;
    value = static_cast<Uint128>(m) << e;
    inexact = false;
  } else if (e > -kWordBits) {
    value = m >> -e;
    inexact = (m & ((std::uint64_t{1} << -e) - 1)) != 0;
  } else {
    value = 0;
    inexact = m != 0;
  }
  const Uint128 divisor = kPowersOfTen[c];
  result = {value / divisor, inexact || value % divisor != 0};
  return true;
}

// T has budget + 1 or budget + 2 digits; the loop is for a T outside that, which the choice of
// scale rules out.
int digitCount(Uint128 value, int budget) {
  if (value >= kPowersOfTen[budget] && value < kPowersOfTen[budget + 2]) {
    return value >= kPowersOfTen[budget + 1] ? budget + 2 : budget + 1;
  }
  int count = 1;
  while (count <= kMaxPowerOfTen && value >= kPowersOfTen[count]) ++count;
  return count;
}

// `value` split into its leading digits and its last `dropped` digits.
struct Split {
  Uint128 kept;
  Uint128 dropped;
  Uint128 half;  // half a unit of the last kept digit
};

Split splitLastDigits(Uint128 value, int dropped) {
  // Most values need only 64 bits, and the constant divisors become multiplications.
  if ((value >> kWordBits) == 0) {
    const auto narrow = static_cast<std::uint64_t>(value);
    if (dropped == 1) return {narrow / 10, narrow % 10, 5};
    if (dropped == 2) return {narrow / 100, narrow % 100, 50};
  }
  if (dropped == 1) return {value / 10, value % 10, 5};
  if (dropped == 2) return {value / 100, value % 100, 50};
  const Uint128 unit = kPowersOfTen[dropped];
  return {value / unit, value % unit, unit / 2};
}

}  // namespace

// log10 2 × 2^32 = 1292913986.08…; the truncated constant is off by less than 2^-32 per unit,
// under 2 × 10^-6 over the whole range, and no n × log10 2 with 0 < |n| <= 16500 comes closer
// than 2.7 × 10^-5 to an integer, so the floor is exact. The right shift of a negative product
// rounds toward minus infinity, which is the floor.
int floorLog10OfPowerOfTwo(int n) {
  constexpr std::int64_t kLog10OfTwo = 1292913986;
  return static_cast<int>((static_cast<std::int64_t>(n) * kLog10OfTwo) >> 32);
}

// With b the bit length of m × 2^e, the value lies in [2^(b-1), 2^b), so its decimal digit
// count D before the point is D0 or D0 + 1 with D0 = floor((b - 1) log10 2) + 1. Scaling by
// 10^(budget + 1 - D0) leaves an integer part of budget + 1 or budget + 2 digits.
int scaleForBudget(std::uint64_t significand, int exponent, int budget) {
  const int bitLength = exponent + std::bit_width(significand);
  const int leastDigitCount = floorLog10OfPowerOfTwo(bitLength - 1) + 1;
  return budget + 1 - leastDigitCount;
}

bool scaleWith128Bits(std::uint64_t significand, int exponent, int scale, ScaledValue& result) {
  if (scale >= 0) return scaleUpWith128Bits(significand, exponent, scale, result);
  return scaleDownWith128Bits(significand, exponent, -scale, result);
}

// For s >= 0 the product m × 5^s is built exactly and shifted by e + s; for s < 0 the quotient
// of m × 2^e by 10^-s = 5^-s × 2^-s is found by long division, with the power of two moved to
// whichever side keeps both integers.
ScaledValue scaleWithBignum(std::uint64_t significand, int exponent, int scale) {
  if (scale >= 0) {
    Bignum product(significand);
    product.multiplyByPowerOfFive(scale);
    const int shift = exponent + scale;
    if (shift >= 0) {
      product.shiftLeft(shift);
      return {product.low128(), false};
    }
    const bool inexact = product.shiftRight(-shift);
    return {product.low128(), inexact};
  }
  const int places = -scale;
  Bignum dividend(significand);
  Bignum divisor(1);
  divisor.multiplyByPowerOfFive(places);
  const int shift = exponent - places;
  if (shift >= 0) {
    dividend.shiftLeft(shift);
  } else {
    divisor.shiftLeft(-shift);
  }
  const Uint128 quotient = dividend.divideBy(divisor);
  return {quotient, !dividend.isZero()};
}

Uint128 powerOfTen(int n) {
  return kPowersOfTen[n];
}

// T has budget + 1 or + 2 digits; the ones past the budget and the inexact bit decide the
// rounding. They are above half when they exceed it, or equal it with a non-zero tail below T;
// exactly half only when they equal it and nothing was dropped below T.
BudgetDigits roundToBudget(std::uint64_t significand, int exponent, int budget) {
  const int scale = scaleForBudget(significand, exponent, budget);
  ScaledValue scaled;
  if (!scaleWith128Bits(significand, exponent, scale, scaled)) {
    scaled = scaleWithBignum(significand, exponent, scale);
  }
  const int count = digitCount(scaled.digits, budget);
  if (count <= budget) {
    // Exact, and short of the budget: padded with zeros.
    return {scaled.digits * kPowersOfTen[budget - count], count - budget - scale};
  }
  Split split = splitLastDigits(scaled.digits, count - budget);
  BudgetDigits rounded{split.kept, count - budget - scale};
  const bool roundUp = split.dropped > split.half ||
                       (split.dropped == split.half && (scaled.inexact || (split.kept & 1) != 0));
  if (roundUp && ++rounded.digits == kPowersOfTen[budget]) {
    // 99…9 became 100…0: the carry left the first digit.
    rounded.digits = kPowersOfTen[budget - 1];
    ++rounded.power;
  }
  return rounded;
}

}  // namespace Decimal
