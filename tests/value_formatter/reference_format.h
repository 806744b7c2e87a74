#pragma once

// The plainest formatFixed there is, to check the real one against: the digits come from the C
// library's exact decimal expansion ("%.*Le"; glibc prints a long double exactly at any
// precision and in every rounding mode), and the formatting rules are applied to that string one
// by one: round to the budget half to even looking at the whole tail, cut at the requested place
// with the near-five rule, lay out, align. Where long double is binary128 rather than the x87
// format it holds every x87 value exactly, so the library expands the same number.
//
// It needs the GNU C library; nothing of the formatter is shared with it.

#include <cstdint>
#include <string>

#include "format/value_formatter.h"

namespace Reference {

// |value| = 0.digits × 10^exponent, without trailing zeros; zero is "" and 1.
struct Expansion {
  std::string digits;
  int exponent;
};

// The whole expansion of a finite `magnitude` (>= 0), up to some 16 000 digits; it costs
// milliseconds at the ends of the range.
Expansion exactExpansion(long double magnitude);

// The first `count` digits of the expansion, cut (not rounded), followed by one more digit 1
// when anything non-zero comes after them. That is all the rules look at when `count` is one
// more than the budget, and it costs microseconds at any magnitude: the library prints the
// `count` digits once rounding toward zero and once rounding up, and the two agree exactly when
// nothing follows.
Expansion leadingExpansion(long double magnitude, int count);

// The text of a finite value with expansion `x`, under the rules, without alignment.
std::string fixedText(bool negative, Expansion x, RealKind kind, int decimals);

// formatFixed(value, kind, decimals, width) for a value given by its 80-bit encoding, read the
// way the processor reads it: unnormals, pseudo-infinities and pseudo-NaNs are NaNs and give
// "Nan" like every NaN, pseudo-denormals count as the normals of the same value. Requests outside
// 0 … 216 decimals and widths outside 0 … 255 are clamped. Uses leadingExpansion.
std::string formatFixed(std::uint16_t signAndExponent, std::uint64_t significand, RealKind kind,
                        int decimals, int width);

// The budget of a kind: 10, 17 or 21 digits.
int budgetOf(RealKind kind);

}  // namespace Reference
