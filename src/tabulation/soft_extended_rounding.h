#pragma once

// The one rounding of the software extended type's results: a value given exactly (or with a
// sticky bit for what lies below) rounded to nearest, ties to even, into a binary format with
// an explicit significand of `precision` bits, with the conditions the x87 raises for it:
// overflow (and inexact) above the format's range, giving ±∞; underflow when the result is tiny
// after rounding and inexact; inexact whenever the delivered value is not the exact one. Below
// the normal range the value is rounded once, at the denormal's own precision.

#include <bit>
#include <cstdint>

#include "tabulation/soft_extended.h"

namespace SoftRounding {

struct Format {
  int precision;  // significand bits, the integer bit included
  int bias;       // exponent bias
  int maxField;   // the exponent field of infinities and NaNs
};

inline constexpr Format kExtended = {64, 16383, 0x7FFF};
inline constexpr Format kDouble = {53, 1023, 0x7FF};

// The result's fields: the exponent field and the significand with its integer bit (bit
// precision − 1) set for a normal value, clear for a denormal or zero.
struct Rounded {
  bool negative;
  int field;
  std::uint64_t significand;
};

using Uint128 = SoftExtended::Uint128;

// `value` shifted right by `shift` (≥ 1) bits, rounded to nearest, ties to even, with `sticky`
// standing for nonzero bits below `value`'s lowest. `inexact` tells whether anything was lost.
inline Uint128 shiftRounded(Uint128 value, std::int64_t shift, bool sticky, bool& inexact) {
  if (shift > 128) {
    inexact = value != 0 || sticky;
    return 0;  // below half of the lowest unit
  }
  const Uint128 kept = shift == 128 ? 0 : value >> shift;
  const Uint128 rest = shift == 128 ? value : value & ((Uint128{1} << shift) - 1);
  const Uint128 half = Uint128{1} << (shift - 1);
  inexact = rest != 0 || sticky;
  const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  return kept + (up ? 1 : 0);
}

// ±(significand · 2^exponent) in `format`; significand ≠ 0.
inline Rounded round(const Format& format, bool negative, std::int64_t exponent,
                     Uint128 significand, bool sticky, SoftExtended::Flags& flags) {
  // Normalised: bit 127 set, so the value is in [2^(exponent + 127), 2^(exponent + 128)).
  const int leading = significand >> 64 != 0
                          ? std::countl_zero(static_cast<std::uint64_t>(significand >> 64))
                          : 64 + std::countl_zero(static_cast<std::uint64_t>(significand));
  significand <<= leading;
  exponent -= leading;
  const int shift = 128 - format.precision;
  const Uint128 top = Uint128{1} << format.precision;  // a rounding carry out of the significand
  // The field a normal result has: value = m · 2^(field − bias − (precision − 1)).
  std::int64_t field = exponent + 127 + format.bias;

  bool inexact = false;
  if (field >= 1) {
    Uint128 m = shiftRounded(significand, shift, sticky, inexact);
    if (m == top) {
      m >>= 1;
      ++field;
    }
    if (inexact) flags.inexact = true;
    if (field >= format.maxField) {
      flags.overflow = true;
      flags.inexact = true;
      return {negative, format.maxField,
              format.precision == 64 ? std::uint64_t{1} << 63 : std::uint64_t{0}};
    }
    return {negative, static_cast<int>(field), static_cast<std::uint64_t>(m)};
  }
  // Below the normal range. Tiny unless rounding at full precision reaches the smallest normal.
  bool unboundedInexact = false;
  const bool tiny =
      !(field == 0 && shiftRounded(significand, shift, sticky, unboundedInexact) == top);
  const Uint128 m = shiftRounded(significand, shift + (1 - field), sticky, inexact);
  if (inexact) {
    flags.inexact = true;
    if (tiny) flags.underflow = true;
  }
  const bool normal = m >= (top >> 1);
  return {negative, normal ? 1 : 0, static_cast<std::uint64_t>(m)};
}

}  // namespace SoftRounding
