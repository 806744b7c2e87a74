#pragma once

// The x87 80-bit extended format, taken apart with integer operations only.
//
// Bytes 0-7 hold the 64-bit significand with an explicit integer bit (bit 63); bytes 8-9 hold
// the sign (bit 15) and the biased exponent (bits 0-14, bias 16383). Reading the bytes never
// loads the value into a floating-point register, so a signalling NaN or any other pattern
// passes through with the invalid-operation trap unmasked.
//
// | exponent field | integer bit | fraction | meaning                                        |
// |----------------|-------------|----------|------------------------------------------------|
// | 0              | 0           | 0        | zero                                           |
// | 0              | 0           | not 0    | denormal: significand × 2^-16445               |
// | 0              | 1           | any      | pseudo-denormal: also significand × 2^-16445   |
// | 1 … 32766      | 1           | any      | normal: significand × 2^(field - 16383 - 63)   |
// | 1 … 32766      | 0           | any      | unnormal: an invalid operand, shown as NaN     |
// | 32767          | 1           | 0        | infinity                                       |
// | 32767          | 1           | not 0    | NaN, quiet or signalling                       |
// | 32767          | 0           | any      | pseudo-infinity / pseudo-NaN: invalid, NaN     |
//
// The processor reads a pseudo-denormal as if its exponent field were 1, which is the same scale
// 2^-16382 as a denormal's, so both decode to the same formula.

#include <cstdint>

#include "format/value_formatter.h"  // TABULATE_X87_LONG_DOUBLE

namespace Decimal {

enum class ExtendedClass { Zero, Finite, Infinity, NotANumber };

// A long double taken apart. For Finite, |value| = significand × 2^exponent exactly, with a
// non-zero significand; for the other classes significand and exponent are 0.
struct ExtendedParts {
  ExtendedClass kind;
  bool negative;  // the sign bit, whatever the class
  std::uint64_t significand;
  int exponent;
};

// Decodes the two fields of the format.
ExtendedParts decodeExtendedBits(std::uint16_t signAndExponent, std::uint64_t significand);

#if TABULATE_X87_LONG_DOUBLE
// The two fields as they stand in the bytes of a long double.
struct ExtendedBits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
};

// Reads the bytes of `value`; no floating-point instruction touches it.
ExtendedBits extendedBitsOf(long double value);
#endif

}  // namespace Decimal
