#include "output/decimal_extended_format.h"

#include <cstring>
#include <limits>

namespace Decimal {

#if defined(__x86_64__)
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the x87 80-bit extended format");
#else
// Without x87 the argument only carries an x87 encoding in its first ten bytes (the software
// extended type's adapter, tabulation/soft_extended_format.h).
static_assert(sizeof(long double) >= 10, "a long double must hold the ten bytes");
#endif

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
    return {ExtendedClass::Finite, negative, significand, 1 - kExponentBias - kFractionBits};
  }
  if (!integerBit) return special(ExtendedClass::NotANumber, negative);
  return {ExtendedClass::Finite, negative, significand, field - kExponentBias - kFractionBits};
}

ExtendedParts decodeExtended(long double value) {
  // Only the first ten bytes belong to the value; the rest of a 16-byte long double is padding.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&signAndExponent, bytes + sizeof significand, sizeof signAndExponent);
  return decodeExtendedBits(signAndExponent, significand);
}

}  // namespace Decimal
