/*
 * Splits an x87 extended value into class, sign, integer significand and power of two, using
 * integer operations alone. Where long double is x87, extendedBitsOf supplies the raw pair that
 * decodeExtendedBits classifies.
 */
#include "format/decimal_extended_format.h"

#include <cstring>

namespace Decimal {

namespace {

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr int kExponentBias = 16383;
constexpr int kFractionBits = 63;
constexpr int kMaxExponentField = 0x7FFF;

ExtendedParts special(ExtendedClass kind, bool negative) {
  return {kind, negative, 0, 0};
}

}  // namespace

ExtendedParts decodeExtendedBits(std::uint16_t signAndExponent, std::uint64_t significand) {
  const bool negative = (signAndExponent & 0x8000) != 0;
  const int field = signAndExponent & kMaxExponentField;
  const bool integerBit = (significand & kIntegerBit) != 0;

  if (field == kMaxExponentField) {
    const bool infinity = integerBit && (significand & ~kIntegerBit) == 0;
    return special(infinity ? ExtendedClass::Infinity : ExtendedClass::NotANumber, negative);
  }
  if (field == 0) {
    if (significand == 0) return special(ExtendedClass::Zero, negative);
    // A zero field scales like a field of 1; using 0 itself would halve every denormal.
    return {ExtendedClass::Finite, negative, significand, 1 - kExponentBias - kFractionBits};
  }
  // Must follow the zero-field test, or zeros and denormals would become NaN.
  if (!integerBit) return special(ExtendedClass::NotANumber, negative);
  // 1.0 has field 16383 and significand 2^63, giving exponent -63.
  return {ExtendedClass::Finite, negative, significand, field - kExponentBias - kFractionBits};
}

#if TABULATE_X87_LONG_DOUBLE
ExtendedBits extendedBitsOf(long double value) {
  // Only the first ten bytes belong to the value; the rest of a 16-byte long double is padding.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  ExtendedBits bits;
  // Copied field by field, since the struct's order and padding differ from the value's ten bytes.
  std::memcpy(&bits.significand, bytes, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent, bytes + sizeof bits.significand, sizeof bits.signAndExponent);
  return bits;
}
#endif

}  // namespace Decimal
