#pragma once

// The x87 80-bit extended real in software: sign, 15-bit biased exponent and a 64-bit
// significand whose integer bit is explicit. It exists for processors without x87 arithmetic,
// and behaves as the x87 does with precision control at 64 bits, rounding to nearest (ties to
// even) and every exception masked:
//
// - Each operation delivers the value the masked x87 delivers: overflow gives ±∞, a result
//   below the normal range is a denormal rounded once at the denormal's own precision, an
//   invalid operation gives the real indefinite (the negative quiet NaN 0xFFFF C000000000000000).
// - Each operation raises into a Flags accumulator the conditions the x87 raises for the same
//   operands. A caller that wants traps stops at the first invalid, division by zero or overflow.
//
// The value set is the whole 80-bit encoding space, read as the 80387 and later read it:
//   exponent 0, integer bit 0      zero or denormal: significand · 2^−16445
//   exponent 0, integer bit 1      pseudo-denormal, read as exponent 1 (a denormal operand)
//   exponent 1…32766, bit 1        normal: significand · 2^(exponent − 16383 − 63)
//   exponent 0x7FFF, bit 1         infinity (fraction 0) or NaN (bit 62 set: quiet)
//   any other (bit 0 elsewhere)    unsupported (unnormal, pseudo-∞, pseudo-NaN): invalid operand
// Results are always canonical: a result never is a pseudo-denormal or an unsupported encoding.
//
// NaN operands: a signalling NaN raises invalid and is quieted (bit 62 set). With two NaN
// operands the result is the quiet one when only one is quiet, else the one whose significand
// is larger; of two NaNs with equal significands the positive one.
//
// Nothing here touches the processor's floating-point unit: every operation is integer
// arithmetic, so it neither depends on nor changes the floating-point environment.

#include <array>
#include <cstdint>

class SoftExtended {
 public:
  // The conditions raised by operations, accumulated: an operation sets, never clears.
  struct Flags {
    bool invalid = false;         // invalid operation (also an unsupported or signalling operand)
    bool denormal = false;        // an operand is a denormal or pseudo-denormal
    bool divisionByZero = false;  // a finite nonzero dividend over zero
    bool overflow = false;        // the rounded result exceeds the largest finite value
    bool underflow = false;       // tiny (below the smallest normal after rounding) and inexact
    bool inexact = false;         // the result is not the exact value

    // The conditions the program traps: invalid operation, division by zero and overflow.
    bool trapping() const { return invalid || divisionByZero || overflow; }
  };

  __extension__ using Uint128 = unsigned __int128;

  // +0.
  constexpr SoftExtended() = default;

  // The value with the given fields, whatever they encode.
  static constexpr SoftExtended fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    SoftExtended value;
    value.signAndExponent_ = signAndExponent;
    value.significand_ = significand;
    return value;
  }

  // The invalid operation's result, the real indefinite.
  static constexpr SoftExtended defaultNan() { return fromBits(0xFFFF, 0xC000000000000000u); }

  // Exact conversions, as fild m16 and fld m64 do them: a double's signalling NaN raises
  // invalid and is quieted; a denormal double raises denormal and becomes a normal extended.
  static SoftExtended fromInt16(std::int16_t value);
  static SoftExtended fromDouble(double value, Flags& flags);

  // ±(significand · 2^exponent) rounded once to the extended format, with `sticky` standing for
  // nonzero bits below the significand's lowest (a significand of 0 gives ±0). The rounding
  // raises overflow, underflow and inexact as an arithmetic result does.
  static SoftExtended fromScaled(bool negative, std::int32_t exponent, Uint128 significand,
                                 bool sticky, Flags& flags);

  // The store into a double, as fst m64: rounded to nearest (ties to even) at 53 bits, to a
  // double denormal below the normal range, to ±∞ with overflow above the largest double.
  double toDouble(Flags& flags) const;

  // The fields: bit 15 of signAndExponent is the sign, bits 0…14 the biased exponent.
  std::uint16_t signAndExponent() const { return signAndExponent_; }
  std::uint64_t significand() const { return significand_; }
  bool signBit() const { return (signAndExponent_ & 0x8000) != 0; }
  std::uint16_t biasedExponent() const { return signAndExponent_ & 0x7FFF; }
  // The 80-bit encoding as the x87 stores it: significand little-endian, then sign and exponent.
  std::array<unsigned char, 10> encoding() const;

  bool isZero() const { return biasedExponent() == 0 && significand_ == 0; }
  bool isInfinity() const {
    return biasedExponent() == 0x7FFF && significand_ == 0x8000000000000000u;
  }
  bool isNan() const {
    return biasedExponent() == 0x7FFF && (significand_ >> 63) != 0 && (significand_ << 1) != 0;
  }
  bool isSignalingNan() const { return isNan() && ((significand_ >> 62) & 1) == 0; }
  // An unnormal, pseudo-infinity or pseudo-NaN: every operation rejects it as invalid.
  bool isUnsupported() const { return biasedExponent() != 0 && (significand_ >> 63) == 0; }
  // A denormal or pseudo-denormal: exponent 0, significand nonzero.
  bool isDenormal() const { return biasedExponent() == 0 && significand_ != 0; }
  // A finite nonzero value: normal, denormal or pseudo-denormal.
  bool isFiniteNonzero() const {
    return !isZero() && biasedExponent() != 0x7FFF && !isUnsupported();
  }

  SoftExtended negated() const { return fromBits(signAndExponent_ ^ 0x8000, significand_); }
  SoftExtended quieted() const { return fromBits(signAndExponent_, significand_ | (1ull << 62)); }

  // A finite nonzero value as ±(significand · 2^exponent) with the significand's bit 63 set.
  struct Scaled {
    bool negative;
    std::int32_t exponent;
    std::uint64_t significand;
  };
  Scaled scaled() const;

  friend bool operator==(SoftExtended, SoftExtended) = default;

 private:
  std::uint16_t signAndExponent_ = 0;
  std::uint64_t significand_ = 0;
};

// The arithmetic, each result correctly rounded (fadd, fsub, fmul, fdiv, fsqrt).
SoftExtended add(SoftExtended a, SoftExtended b, SoftExtended::Flags& flags);
SoftExtended subtract(SoftExtended a, SoftExtended b, SoftExtended::Flags& flags);
SoftExtended multiply(SoftExtended a, SoftExtended b, SoftExtended::Flags& flags);
SoftExtended divide(SoftExtended a, SoftExtended b, SoftExtended::Flags& flags);
SoftExtended squareRoot(SoftExtended a, SoftExtended::Flags& flags);

// e^a and sin(a), each computed to about 2^−104 relative or better and rounded once (see
// soft_extended_functions.cpp): the correctly rounded result except within that distance of a
// rounding boundary, and within 1 ulp always. Overflow of e^a gives +∞ and raises overflow; a
// sine of ±∞ is invalid.
SoftExtended exponential(SoftExtended a, SoftExtended::Flags& flags);
SoftExtended sine(SoftExtended a, SoftExtended::Flags& flags);

// A NaN operand's result for a one-operand operation: quieted, invalid if it signalled.
SoftExtended propagateNan(SoftExtended a, SoftExtended::Flags& flags);
// The result for two operands of which at least one is a NaN (the rule at the top).
SoftExtended propagateNan(SoftExtended a, SoftExtended b, SoftExtended::Flags& flags);
// An operand that decides the result of a one-operand operation before any arithmetic: an
// unsupported encoding gives the real indefinite (invalid), a NaN is propagated; true then,
// with the result in `result`.
bool specialOperand(SoftExtended a, SoftExtended& result, SoftExtended::Flags& flags);
