#pragma once

// The leading decimal digits of an exact binary value m × 2^e, rounded to a digit budget.
//
// Everything rests on one quantity: T = floor(m × 2^e × 10^s) for a decimal scale s chosen so
// that T has N + 1 or N + 2 digits, together with whether the floor dropped a non-zero fraction.
// Those digits plus that one bit decide a rounding to N digits exactly, halves included, without
// ever writing out the whole expansion (which runs to 16 000 digits for the smallest denormal).
//
// T comes from one of two exact computations that must agree wherever both apply:
// - 128-bit arithmetic, for -38 <= s <= 55 with everything within 128 bits, roughly the values
//   from 10^-33 to 2^128 (3.4 × 10^38) -- nearly every value a program prints;
// - the fixed-size Bignum, for every finite value.

#include <cstdint>

#include "format/decimal_bignum.h"

namespace Decimal {

constexpr int kMaxBudget = 21;

// floor(|value| × 10^scale), and whether that floor is below the exact product.
struct ScaledValue {
  Uint128 digits;
  bool inexact;
};

// The exact value rounded to the budget as one integer: |value| ≈ digits × 10^power, where
// digits has exactly `budget` decimal digits (10^(budget - 1) <= digits < 10^budget) and keeps
// its trailing zeros. The first digit of S stands at 10^(power + budget - 1), so E is
// power + budget.
struct BudgetDigits {
  Uint128 digits;
  int power;
};

// floor(n × log10 2), exact for |n| <= 16500.
int floorLog10OfPowerOfTwo(int n);

// The scale s at which floor(significand × 2^exponent × 10^s) has budget + 1 or budget + 2
// digits.
int scaleForBudget(std::uint64_t significand, int exponent, int budget);

// significand × 2^exponent × 10^scale with 128-bit arithmetic; false, leaving `result` alone,
// when an intermediate or the result does not fit.
bool scaleWith128Bits(std::uint64_t significand, int exponent, int scale, ScaledValue& result);

// The same with the Bignum, for any finite extended value at any scale whose result is below
// 2^128.
ScaledValue scaleWithBignum(std::uint64_t significand, int exponent, int scale);

// The exact decimal expansion of significand × 2^exponent (significand non-zero) rounded to
// `budget` (1 … kMaxBudget) significant digits: above half up, below half down, an exact half to
// even.
BudgetDigits roundToBudget(std::uint64_t significand, int exponent, int budget);

// 10^n for 0 <= n <= 38.
Uint128 powerOfTen(int n);

}  // namespace Decimal
