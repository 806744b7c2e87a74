#pragma once

// Seeded operands for the software extended type's tests, the same on every processor: each
// case of an operation comes from a splitmix64 sequence, so a case is the same pair of bit
// patterns wherever it is drawn. Operands cover the whole encoding space with weight on the
// places where rounding is delicate: denormals, the edges of the extended and double ranges,
// ties and near-ties, cancellation, and the specials (zeros, infinities, quiet and signalling
// NaNs, pseudo-denormals and unsupported encodings).

#include <bit>
#include <cstdint>
#include <cstring>

#include "tabulation/soft_extended.h"

namespace SoftOperands {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // 0 … bound − 1.
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }
  // low … high.
  int between(int low, int high) {
    return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1)));
  }

 private:
  std::uint64_t state_;
};

// A significand's bits below the integer bit: random, sparse (few bits: exact sums and
// products, ties), all ones, or with its low bits set to a tie or near-tie at 53 bits.
inline std::uint64_t fraction(Random& random) {
  const std::uint64_t bits = random.next() & 0x7FFFFFFFFFFFFFFFu;
  switch (random.below(8)) {
    case 0: return 0;
    case 1: return bits >> random.between(0, 63) << random.between(0, 63) & 0x7FFFFFFFFFFFFFFFu;
    case 2: return bits & (~std::uint64_t{0} << random.between(1, 63)) & 0x7FFFFFFFFFFFFFFFu;
    case 3: return 0x7FFFFFFFFFFFFFFFu >> random.between(0, 3);
    case 4: return (bits & ~std::uint64_t{0x7FF}) | (0x400 + random.between(-1, 1));
    case 5: return std::uint64_t{1} << random.between(0, 62);
    default: return bits;
  }
}

inline std::uint16_t sign(Random& random) {
  return random.below(2) != 0 ? 0x8000 : 0;
}

// A normal value with the given exponent field, clamped into the normal range.
inline SoftExtended normal(Random& random, int field) {
  if (field < 1) field = 1;
  if (field > 0x7FFE) field = 0x7FFE;
  // One draw after the other: the order of a call's arguments is the compiler's.
  const std::uint16_t s = sign(random);
  const std::uint64_t f = fraction(random);
  return SoftExtended::fromBits(static_cast<std::uint16_t>(s | field), 0x8000000000000000u | f);
}

inline SoftExtended operand(Random& random) {
  const std::uint16_t s = sign(random);
  switch (random.below(32)) {
    case 0: return SoftExtended::fromBits(s, 0);
    case 1: return SoftExtended::fromBits(s | 0x7FFF, 0x8000000000000000u);
    case 2: return SoftExtended::fromBits(s | 0x7FFF, 0xC000000000000000u | fraction(random));
    case 3: {  // signalling: quiet bit clear, payload nonzero
      const std::uint64_t payload = (fraction(random) & 0x3FFFFFFFFFFFFFFFu) | 1;
      return SoftExtended::fromBits(s | 0x7FFF, 0x8000000000000000u | payload);
    }
    case 4:
    case 5:
    case 6: return SoftExtended::fromBits(s, (fraction(random) >> random.between(0, 62)) | 1);
    case 7: return SoftExtended::fromBits(s, 0x8000000000000000u | fraction(random));
    case 8: {  // unnormal, pseudo-infinity, pseudo-NaN
      const int field = random.below(2) != 0 ? 0x7FFF : random.between(1, 0x7FFE);
      return SoftExtended::fromBits(static_cast<std::uint16_t>(s | field), fraction(random));
    }
    case 9:
    case 10: return normal(random, random.between(0x7FFE - 70, 0x7FFE));
    case 11:
    case 12: return normal(random, random.between(1, 70));
    case 13:
    case 14: return normal(random, 16383 + random.between(-70, 70));
    case 15:  // about the edges of the double range
    case 16: {
      const int edges[] = {16383 + 1023, 16383 - 1022, 16383 - 1074};
      const int edge = edges[random.below(3)];
      return normal(random, edge + random.between(-66, 66));
    }
    default: return normal(random, random.between(1, 0x7FFE));
  }
}

enum class Binary { Add, Subtract, Multiply, Divide };

// A pair for a two-operand operation: unrelated, or with exponents that put the result at a
// delicate place: the same scale (cancellation, ties), the top or the bottom of the range.
inline void pair(Binary operation, Random& random, SoftExtended& a, SoftExtended& b) {
  a = operand(random);
  const int fa = a.isFiniteNonzero() && !a.isDenormal() ? a.biasedExponent() : 16383;
  const int delta = random.between(-70, 70);
  const bool product = operation == Binary::Multiply;
  const bool quotient = operation == Binary::Divide;
  switch (random.below(6)) {
    case 0:
    case 1: b = normal(random, fa + delta); break;
    case 2:  // result near the top of the range
      b = normal(random, product    ? 0x7FFE + 16383 - fa + delta / 8
                         : quotient ? fa + 16383 - 0x7FFE + delta / 8
                                    : fa + delta);
      break;
    case 3:  // result near or below the bottom of the range
      b = normal(random, product    ? 1 + 16383 - fa + delta
                         : quotient ? fa + 16383 - 1 - delta
                                    : fa + delta);
      break;
    default: b = operand(random); break;
  }
}

// A double's bits, all kinds: normal, denormal, zero, infinity, quiet and signalling NaN.
inline double doubleOperand(Random& random) {
  const std::uint64_t s = random.below(2) != 0 ? std::uint64_t{1} << 63 : 0;
  std::uint64_t f = random.next() & ((std::uint64_t{1} << 52) - 1);
  if (random.below(4) == 0) f >>= random.between(0, 52);
  std::uint64_t exponent;
  switch (random.below(8)) {
    case 0: exponent = 0; break;
    case 1: exponent = 0x7FF; break;
    default: exponent = random.below(0x7FF); break;
  }
  const std::uint64_t bits = s | (exponent << 52) | f;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The conditions as the x87 status word's low six bits: IE, DE, ZE, OE, UE, PE.
inline std::uint16_t statusBits(const SoftExtended::Flags& flags) {
  return static_cast<std::uint16_t>(
      (flags.invalid ? 0x01 : 0) | (flags.denormal ? 0x02 : 0) | (flags.divisionByZero ? 0x04 : 0) |
      (flags.overflow ? 0x08 : 0) | (flags.underflow ? 0x10 : 0) | (flags.inexact ? 0x20 : 0));
}

// The value's place in the order of the finite values (and the infinities): neighbours differ
// by 1, −0 and +0 are both 0.
__extension__ using Int128 = __int128;
inline Int128 orderKey(SoftExtended value) {
  const int field = value.biasedExponent();
  const std::uint64_t significand = value.significand();
  const Int128 magnitude =
      field == 0 ? static_cast<Int128>(significand)
                 : (static_cast<Int128>(field) << 63) + (significand & 0x7FFFFFFFFFFFFFFFu);
  return value.signBit() ? -magnitude : magnitude;
}

}  // namespace SoftOperands
