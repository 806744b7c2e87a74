#pragma once

// Test values in the x87 80-bit extended format, on every processor. Where long double is that
// format a value is a long double and its bytes are its fields; elsewhere (aarch64 and riscv64,
// where long double is IEEE binary128) it is the fields, and the values the tests compute are
// computed as the x87 computes them, with the software extended type.
//
// Binary128 holds every x87 value exactly (113 significant bits, exponents down to 2^-16494), so
// a value converts to a long double and back without rounding everywhere; only a long double
// with more than 64 significant bits, or beyond the x87's range, is no x87 value.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/value_formatter.h"
#if !TABULATE_X87_LONG_DOUBLE
#include "tabulation/soft_extended.h"
#endif

class X87Value {
 public:
  // The value with these fields, whatever they encode.
  static X87Value fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    return X87Value(signAndExponent, significand);
  }

  // A double or a float, converted exactly (a signalling NaN is quieted, as fld m64 does).
  X87Value(double value);  // NOLINT: a table's doubles are its values

  // A long double that is an x87 value: on x86-64 any; elsewhere a binary128 value with at most
  // 64 significant bits within the x87's range, NaNs and infinities (a test that writes another
  // stops here: its decimal literal was rounded to 113 bits, not to the x87's 64).
  X87Value(long double value);  // NOLINT

  std::uint16_t signAndExponent() const { return signAndExponent_; }
  std::uint64_t significand() const { return significand_; }
  bool negative() const { return (signAndExponent_ & 0x8000) != 0; }

  ValueFormatter::ExtendedFields fields() const {
    return {negative(), static_cast<std::uint16_t>(signAndExponent_ & 0x7FFF), significand_};
  }

  // The value as the formatter's entry point takes it here: a long double where that is the
  // x87 format (the bytes are the fields), else its fields.
#if TABULATE_X87_LONG_DOUBLE
  long double argument() const {
    return toLongDouble();
  }
#else
  ValueFormatter::ExtendedFields argument() const {
    return fields();
  }
#endif

  // The same number as a long double: exact everywhere. For an encoding that is no number (an
  // unnormal, a pseudo-infinity or pseudo-NaN) only on x86-64, where it is the same bytes.
  long double toLongDouble() const;

  X87Value negated() const {
    return fromBits(signAndExponent_ ^ 0x8000, significand_);
  }

  // The neighbours of a finite nonzero value in the x87 format, as nextafter gives them on x86-64.
  X87Value nextTowardZero() const;
  X87Value nextAwayFromZero() const;

  // The x87's rounded quotient of two doubles, as (long double)a / b on x86-64.
  static X87Value quotient(double a, double b);

  friend bool operator==(X87Value, X87Value) = default;

 private:
  X87Value(std::uint16_t signAndExponent, std::uint64_t significand)
      : signAndExponent_(signAndExponent), significand_(significand) {}

  std::uint16_t signAndExponent_ = 0;
  std::uint64_t significand_ = 0;
};

#if TABULATE_X87_LONG_DOUBLE

inline X87Value::X87Value(double value) : X87Value(static_cast<long double>(value)) {}

inline X87Value::X87Value(long double value) {
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  std::memcpy(&significand_, bytes, sizeof significand_);
  std::memcpy(&signAndExponent_, bytes + sizeof significand_, sizeof signAndExponent_);
}

inline long double X87Value::toLongDouble() const {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand_, sizeof significand_);
  std::memcpy(bytes + sizeof significand_, &signAndExponent_, sizeof signAndExponent_);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline X87Value X87Value::nextTowardZero() const {
  return std::nextafter(toLongDouble(), 0.0L);
}

inline X87Value X87Value::nextAwayFromZero() const {
  const long double value = toLongDouble();
  return std::nextafter(value, std::copysign(LDBL_MAX, value));
}

inline X87Value X87Value::quotient(double a, double b) {
  return static_cast<long double>(a) / b;
}

#else

static_assert(LDBL_MANT_DIG == 113 && LDBL_MIN_EXP == -16381,
              "long double holds every x87 value exactly");

namespace X87ValueDetail {

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

[[noreturn]] inline void notAnX87Value(long double value) {
  std::fprintf(stderr, "test value %La is no x87 value\n", value);
  std::abort();
}

}  // namespace X87ValueDetail

inline X87Value::X87Value(double value) {
  SoftExtended::Flags flags;
  const SoftExtended extended = SoftExtended::fromDouble(value, flags);
  signAndExponent_ = extended.signAndExponent();
  significand_ = extended.significand();
}

inline X87Value::X87Value(long double value) {
  using X87ValueDetail::kIntegerBit;
  const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  const long double magnitude = std::fabs(value);
  if (std::isnan(value)) {
    *this = X87Value(static_cast<std::uint16_t>(sign | 0x7FFF), 0xC000000000000000);
  } else if (std::isinf(value)) {
    *this = X87Value(static_cast<std::uint16_t>(sign | 0x7FFF), kIntegerBit);
  } else if (magnitude == 0) {
    *this = X87Value(sign, 0);
  } else {
    // magnitude = fraction × 2^exponent, fraction in [½, 1): the significand is fraction × 2^64
    // for a normal (biased exponent exponent + 16382), and magnitude × 2^16445 below 2^-16382.
    int exponent = 0;
    const long double fraction = std::frexp(magnitude, &exponent);
    const int field = exponent + 16382;
    if (field >= 0x7FFF) X87ValueDetail::notAnX87Value(value);
    const long double scaled = field >= 1 ? std::ldexp(fraction, 64) : std::ldexp(magnitude, 16445);
    const auto significand = static_cast<std::uint64_t>(scaled);
    if (static_cast<long double>(significand) != scaled) X87ValueDetail::notAnX87Value(value);
    *this = X87Value(static_cast<std::uint16_t>(sign | (field >= 1 ? field : 0)), significand);
  }
}

inline long double X87Value::toLongDouble() const {
  using X87ValueDetail::kIntegerBit;
  const int field = signAndExponent_ & 0x7FFF;
  const long double sign = negative() ? -1.0L : 1.0L;
  if (field == 0x7FFF) {
    return significand_ == kIntegerBit ? sign * HUGE_VALL : std::copysign(NAN, sign);
  }
  if (field != 0 && (significand_ & kIntegerBit) == 0) return std::copysign(NAN, sign);
  // A pseudo-denormal has the value of the normal with exponent field 1.
  const int exponent = (field == 0 ? 1 : field) - 16383 - 63;
  return sign * std::ldexp(static_cast<long double>(significand_), exponent);
}

inline X87Value X87Value::nextTowardZero() const {
  using X87ValueDetail::kIntegerBit;
  std::uint16_t signAndExponent = signAndExponent_;
  std::uint64_t significand = significand_ - 1;
  // Below the lowest significand of a binade: the highest of the binade under it; the smallest
  // normal steps down into the denormals, which keep exponent field 0.
  if (significand_ == kIntegerBit && (signAndExponent & 0x7FFF) > 0) {
    --signAndExponent;
    if ((signAndExponent & 0x7FFF) != 0) significand = ~std::uint64_t{0};
  }
  return fromBits(signAndExponent, significand);
}

inline X87Value X87Value::nextAwayFromZero() const {
  using X87ValueDetail::kIntegerBit;
  std::uint16_t signAndExponent = signAndExponent_;
  std::uint64_t significand = significand_ + 1;
  if (significand == 0) {  // past the highest significand: the next binade
    ++signAndExponent;
    significand = kIntegerBit;
  } else if ((signAndExponent & 0x7FFF) == 0 && significand == kIntegerBit) {
    signAndExponent |= 1;  // the largest denormal's neighbour is the smallest normal
  }
  return fromBits(signAndExponent, significand);
}

inline X87Value X87Value::quotient(double a, double b) {
  SoftExtended::Flags flags;
  const SoftExtended result =
      divide(SoftExtended::fromDouble(a, flags), SoftExtended::fromDouble(b, flags), flags);
  return fromBits(result.signAndExponent(), result.significand());
}

#endif
