/*
 * Does 80-bit x87 extended arithmetic in integers: conversions, the four operations and the square
 * root. An operation first settles NaNs and unsupported encodings, then infinities and zeros, and
 * only then takes its operands apart with scaled(), whose significands have bit 63 set. The exact
 * or sticky-marked result, up to 128 bits wide, goes through fromScaled to SoftRounding::round, so
 * a finite nonzero result is rounded once; the store into a double rounds separately, to double's
 * format. Conditions accumulate in the caller's Flags: nothing here clears one or stops on it.
 */
#include "tabulation/soft_extended.h"

#include <bit>
#include <cstring>

#include "tabulation/soft_extended_rounding.h"

using Uint128 = SoftExtended::Uint128;
using Flags = SoftExtended::Flags;

namespace {

// Unlike a double, the extended format stores the leading 1 of the significand, so encodings built
// here must set it explicitly.
constexpr std::uint64_t kIntegerBit = 0x8000000000000000u;
constexpr std::uint64_t kQuietBit = 0x4000000000000000u;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint16_t kMaxField = 0x7FFF;

// The integer bit must be set: the x87 rejects the largest exponent field with that bit clear as
// an unsupported encoding.
SoftExtended infinity(bool negative) {
  return SoftExtended::fromBits(negative ? 0xFFFF : 0x7FFF, kIntegerBit);
}
SoftExtended zero(bool negative) {
  return SoftExtended::fromBits(negative ? kSignBit : 0, 0);
}

// The same for two operands: an unsupported one gives the real indefinite, else a NaN wins.
// Otherwise a denormal operand raises the denormal condition, unless `exceptDivisionByZero`
// and the operation is a finite nonzero value over zero: that raises division by zero alone.
bool specialOperands(SoftExtended a, SoftExtended b, SoftExtended& result, Flags& flags,
                     bool exceptDivisionByZero = false) {
  if (a.isUnsupported() || b.isUnsupported()) {
    flags.invalid = true;
    result = SoftExtended::defaultNan();
    return true;
  }
  // Returns before the denormal check, so a NaN paired with a denormal raises no denormal
  // condition.
  if (a.isNan() || b.isNan()) {
    result = propagateNan(a, b, flags);
    return true;
  }
  if (exceptDivisionByZero && b.isZero() && a.isFiniteNonzero()) return false;
  if (a.isDenormal() || b.isDenormal()) flags.denormal = true;
  return false;
}

SoftExtended invalid(Flags& flags) {
  flags.invalid = true;
  return SoftExtended::defaultNan();
}

SoftExtended fromRounded(const SoftRounding::Rounded& rounded) {
  return SoftExtended::fromBits(
      static_cast<std::uint16_t>((rounded.negative ? kSignBit : 0) | rounded.field),
      rounded.significand);
}

// The sum of two finite values, at least one nonzero: magnitudes aligned with 62 guard bits,
// bits shifted out of the smaller one jammed into its lowest bit.
SoftExtended addFinite(SoftExtended a, SoftExtended b, Flags& flags) {
  // Only −0 + −0 gives −0; zeros of opposite signs sum to +0.
  if (a.isZero() && b.isZero()) return zero(a.signBit() && b.signBit());
  if (b.isZero())
    return SoftExtended::fromScaled(a.signBit(), a.scaled().exponent, a.scaled().significand, false,
                                    flags);
  if (a.isZero())
    return SoftExtended::fromScaled(b.signBit(), b.scaled().exponent, b.scaled().significand, false,
                                    flags);
  SoftExtended::Scaled x = a.scaled();
  SoftExtended::Scaled y = b.scaled();
  // The larger magnitude goes first, so the unsigned subtraction below cannot wrap and the result
  // takes the sign of x.
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    std::swap(x, y);
  }
  // A 64-bit significand moved up by 62 stays below 2^126, so even the sum of two fits in 128
  // bits.
  const Uint128 large = static_cast<Uint128>(x.significand) << 62;
  Uint128 small = static_cast<Uint128>(y.significand) << 62;
  const std::int64_t distance = static_cast<std::int64_t>(x.exponent) - y.exponent;
  // The smaller significand is below 2^126 here, so such a shift would leave nothing of it; the
  // branch also keeps the shift count below the 128 bits of the type.
  if (distance >= 127) {
    small = 1;  // only its presence is left: a sticky bit below everything
  } else if (distance > 0) {
    // The low 62 bits of `small` start as zeros, so nothing is lost up to a distance of 62. Beyond
    // that a subtraction cancels at most one leading bit, which leaves the jammed bit far below
    // the rounding position, where it only tells inexact from exact.
    const bool lost = (small & ((Uint128{1} << distance) - 1)) != 0;
    small = (small >> distance) | (lost ? 1 : 0);
  }
  const std::int32_t exponent = x.exponent - 62;
  if (x.negative == y.negative) {
    return SoftExtended::fromScaled(x.negative, exponent, large + small, false, flags);
  }
  const Uint128 difference = large - small;
  if (difference == 0) return zero(false);  // x − x is +0 when rounding to nearest
  return SoftExtended::fromScaled(x.negative, exponent, difference, false, flags);
}

}  // namespace

// Exact, so it needs no flags. For 3 the shift is 62: the field becomes 16383 + 63 − 62 = 16384
// and the significand has its top two bits set, which is 1.5 · 2^1.
SoftExtended SoftExtended::fromInt16(std::int16_t value) {
  if (value == 0) return SoftExtended();
  const bool negative = value < 0;
  const auto magnitude =
      static_cast<std::uint64_t>(negative ? -static_cast<std::int32_t>(value) : value);
  const int shift = std::countl_zero(magnitude);
  return fromBits(static_cast<std::uint16_t>((negative ? kSignBit : 0) | (16383 + 63 - shift)),
                  magnitude << shift);
}

// Exact for every finite double, denormals included, since the extended exponent range is wider.
// Only a signalling NaN changes: it is made quiet and raises invalid.
SoftExtended SoftExtended::fromDouble(double value, Flags& flags) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const auto field = static_cast<std::uint16_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint16_t sign = negative ? kSignBit : 0;
  if (field == 0x7FF) {
    // The shift by 11 takes the fraction's top bit from 51 to 62, so a double's quiet bit lands on
    // the extended quiet bit. A zero fraction leaves infinity.
    std::uint64_t significand = kIntegerBit | (fraction << 11);
    if (fraction != 0 && (significand & kQuietBit) == 0) {
      flags.invalid = true;
      significand |= kQuietBit;
    }
    return fromBits(sign | kMaxField, significand);
  }
  if (field == 0) {
    if (fraction == 0) return zero(negative);
    flags.denormal = true;
    // The smallest denormal has fraction 1 and shift 63, so its field is 16383 − 1074 = 15309 and
    // its significand is the integer bit alone: 2^−1074 as a normal extended number.
    const int shift = std::countl_zero(fraction);
    // fraction · 2^−1074 with its top bit moved to bit 63.
    return fromBits(static_cast<std::uint16_t>(sign | (16383 - 1074 + 63 - shift)),
                    fraction << shift);
  }
  return fromBits(static_cast<std::uint16_t>(sign | (field - 1023 + 16383)),
                  kIntegerBit | (fraction << 11));
}

// The value is significand · 2^exponent; `sticky` says that nonzero bits below the significand
// were dropped. The significand need not be normalised.
SoftExtended SoftExtended::fromScaled(bool negative, std::int32_t exponent, Uint128 significand,
                                      bool sticky, Flags& flags) {
  if (significand == 0) {
    if (sticky) flags.inexact = true;
    return zero(negative);
  }
  return fromRounded(
      SoftRounding::round(SoftRounding::kExtended, negative, exponent, significand, sticky, flags));
}

double SoftExtended::toDouble(Flags& flags) const {
  std::uint64_t bits = 0;
  const std::uint64_t sign = signBit() ? std::uint64_t{1} << 63 : 0;
  if (isUnsupported()) {
    flags.invalid = true;
    bits = 0xFFF8000000000000u;
  } else if (isNan()) {
    std::uint64_t significand = significand_;
    if ((significand & kQuietBit) == 0) {
      flags.invalid = true;
      significand |= kQuietBit;
    }
    // Drops the low 11 payload bits. The quiet bit, set by now, lands on bit 51, so the fraction
    // cannot become zero and turn the NaN into an infinity.
    bits = sign | (std::uint64_t{0x7FF} << 52) | ((significand >> 11) & ((1ull << 52) - 1));
  } else if (isInfinity()) {
    bits = sign | (std::uint64_t{0x7FF} << 52);
  } else if (isZero()) {
    bits = sign;
  } else {
    // The store raises no denormal-operand condition for a denormal extended value.
    const Scaled value = scaled();
    const SoftRounding::Rounded rounded = SoftRounding::round(
        SoftRounding::kDouble, value.negative, value.exponent, value.significand, false, flags);
    // The mask removes the leading significand bit, which a double leaves implicit.
    bits = sign | (static_cast<std::uint64_t>(rounded.field) << 52) |
           (rounded.significand & ((1ull << 52) - 1));
  }
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

// The x87 memory layout, low byte first: eight bytes of significand, then sign and exponent.
// Shifts make it independent of the host's byte order.
std::array<unsigned char, 10> SoftExtended::encoding() const {
  std::array<unsigned char, 10> bytes{};
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(significand_ >> (8 * i));
  bytes[8] = static_cast<unsigned char>(signAndExponent_);
  bytes[9] = static_cast<unsigned char>(signAndExponent_ >> 8);
  return bytes;
}

// Gives a value as significand · 2^exponent with bit 63 set; 1.0 becomes 2^63 · 2^−63. The value
// must be finite and nonzero: a zero significand would ask for a shift by 64, which is undefined,
// so callers deal with zeros first.
SoftExtended::Scaled SoftExtended::scaled() const {
  // A denormal or pseudo-denormal has the scale of exponent 1.
  const int field = biasedExponent() == 0 ? 1 : biasedExponent();
  const int shift = std::countl_zero(significand_);
  return {signBit(), field - 16383 - 63 - shift, significand_ << shift};
}

SoftExtended add(SoftExtended a, SoftExtended b, Flags& flags) {
  SoftExtended result;
  if (specialOperands(a, b, result, flags)) return result;
  if (a.isInfinity() || b.isInfinity()) {
    if (a.isInfinity() && b.isInfinity() && a.signBit() != b.signBit()) return invalid(flags);
    return a.isInfinity() ? a : b;
  }
  return addFinite(a, b, flags);
}

SoftExtended subtract(SoftExtended a, SoftExtended b, Flags& flags) {
  SoftExtended result;
  // NaNs are settled before b is negated, otherwise a NaN in b would come out with its sign
  // flipped. add repeats the check, which is harmless as it can only set the same conditions
  // again.
  if (specialOperands(a, b, result, flags)) return result;
  return add(a, b.negated(), flags);
}

SoftExtended multiply(SoftExtended a, SoftExtended b, Flags& flags) {
  SoftExtended result;
  if (specialOperands(a, b, result, flags)) return result;
  const bool negative = a.signBit() != b.signBit();
  if (a.isInfinity() || b.isInfinity()) {
    if (a.isZero() || b.isZero()) return invalid(flags);
    return infinity(negative);
  }
  if (a.isZero() || b.isZero()) return zero(negative);
  const SoftExtended::Scaled x = a.scaled();
  const SoftExtended::Scaled y = b.scaled();
  // Two 64-bit factors always fit in 128 bits, so the product is exact and needs no sticky bit.
  const Uint128 product = static_cast<Uint128>(x.significand) * y.significand;
  return SoftExtended::fromScaled(negative, x.exponent + y.exponent, product, false, flags);
}

SoftExtended divide(SoftExtended a, SoftExtended b, Flags& flags) {
  SoftExtended result;
  if (specialOperands(a, b, result, flags, true)) return result;
  const bool negative = a.signBit() != b.signBit();
  // Tested before the zero divisor: infinity over zero is infinity and raises no division by zero.
  if (a.isInfinity()) {
    if (b.isInfinity()) return invalid(flags);
    return infinity(negative);
  }
  if (b.isInfinity()) return zero(negative);
  if (b.isZero()) {
    if (a.isZero()) return invalid(flags);
    flags.divisionByZero = true;
    return infinity(negative);
  }
  if (a.isZero()) return zero(negative);
  const SoftExtended::Scaled x = a.scaled();
  const SoftExtended::Scaled y = b.scaled();
  // 64 or 65 quotient bits, then two more: enough for rounding, the rest is the sticky bit.
  const Uint128 numerator = static_cast<Uint128>(x.significand) << 64;
  // Both significands have bit 63 set, so their ratio lies between 1/2 and 2 and the quotient
  // between 2^63 and 2^65. The two extra bits and the 64 of the numerator make up the 66 taken
  // from the exponent.
  const Uint128 quotient = numerator / y.significand;
  const Uint128 remainder = numerator % y.significand;
  const Uint128 extra = (remainder << 2) / y.significand;
  const Uint128 rest = (remainder << 2) % y.significand;
  return SoftExtended::fromScaled(negative, x.exponent - y.exponent - 66, (quotient << 2) | extra,
                                  rest != 0, flags);
}

SoftExtended squareRoot(SoftExtended a, Flags& flags) {
  SoftExtended result;
  // The one-operand check leaves denormals alone, so the sign can be tested before the denormal
  // condition is raised.
  if (specialOperand(a, result, flags)) return result;
  if (a.isZero()) return a;                // √−0 is −0
  if (a.signBit()) return invalid(flags);  // no denormal condition for a negative denormal
  if (a.isInfinity()) return a;
  if (a.isDenormal()) flags.denormal = true;
  SoftExtended::Scaled x = a.scaled();
  // An even exponent: the root of m · 2^e is √m · 2^(e/2).
  Uint128 m = x.significand;
  std::int32_t e = x.exponent;
  // For 1.0, m = 2^63 and e = −63 become 2^64 and −64. The root of 2^64 · 2^68 is 2^66, and the
  // final exponent (−64 − 68) / 2 = −66 brings it back to 1.
  if ((e & 1) != 0) {
    m <<= 1;
    e -= 1;
  }
  // Digit by digit, two bits of m · 2^68 per root bit: m (65 bits at most, 33 pairs) followed
  // by 34 pairs of zeros give a root of 66 or 67 bits.
  Uint128 root = 0;
  Uint128 remainder = 0;
  for (int pair = 32 + 34; pair >= 0; --pair) {
    const int bit = 2 * (pair - 34);
    const unsigned digits = bit >= 0 ? static_cast<unsigned>((m >> bit) & 3) : 0u;
    remainder = (remainder << 2) | digits;
    // Appending a 1 to the root r adds (2r + 1)² − (2r)² = 4r + 1 to its square, so `remainder`
    // stays the digits read so far minus root². What is left at the end is nonzero exactly when
    // the root is inexact.
    const Uint128 trial = (root << 2) | 1;
    if (remainder >= trial) {
      remainder -= trial;
      root = (root << 1) | 1;
    } else {
      root <<= 1;
    }
  }
  return SoftExtended::fromScaled(false, (e - 68) / 2, root, remainder != 0, flags);
}

bool specialOperand(SoftExtended a, SoftExtended& result, Flags& flags) {
  if (a.isUnsupported()) {
    flags.invalid = true;
    result = SoftExtended::defaultNan();
    return true;
  }
  if (a.isNan()) {
    result = propagateNan(a, flags);
    return true;
  }
  return false;
}

SoftExtended propagateNan(SoftExtended a, Flags& flags) {
  if (a.isSignalingNan()) flags.invalid = true;
  return a.quieted();
}

// At least one operand must be a NaN. Either one signalling raises invalid, even when the other is
// returned.
SoftExtended propagateNan(SoftExtended a, SoftExtended b, Flags& flags) {
  if (a.isSignalingNan() || b.isSignalingNan()) flags.invalid = true;
  if (!b.isNan()) return a.quieted();
  if (!a.isNan()) return b.quieted();
  const bool aQuiet = !a.isSignalingNan();
  const bool bQuiet = !b.isSignalingNan();
  // A quiet NaN wins over a signalling one whatever their significands.
  if (aQuiet != bQuiet) return aQuiet ? a : b;
  const std::uint64_t x = a.quieted().significand();
  const std::uint64_t y = b.quieted().significand();
  // Two of the same kind are ordered by their quieted significands, the larger winning; on a tie
  // the positive one is taken, so the order of the operands never matters.
  if (x != y) return (x > y ? a : b).quieted();
  return (a.signBit() ? b : a).quieted();
}
