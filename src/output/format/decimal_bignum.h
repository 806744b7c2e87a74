#pragma once

// A non-negative integer of up to 12288 bits in a fixed array, for the exact conversions that
// do not fit 128-bit arithmetic. It lives on the stack and never allocates.
//
// The capacity covers every extended value: the largest operand the conversion builds is a
// denormal's significand times a power of five up to 5^4972 (scaling a value near 10^-4950 up
// to 22 or 23 digits), under 11 600 bits. Operations that would pass the capacity drop the excess
// high limbs instead of writing past the array; the conversion never gets there.

#include <cstdint>

namespace Decimal {

__extension__ typedef unsigned __int128 Uint128;

class Bignum {
 public:
  static constexpr int kLimbCapacity = 192;

  explicit Bignum(std::uint64_t value);
  // The number whose limbs, least significant first, are limbs[0 … count).
  static Bignum fromLimbs(const std::uint64_t* limbs, int count);

  void multiplyBy(std::uint64_t factor);
  // Multiplies by the number whose limbs, least significant first, are factor[0 … count).
  void multiplyBy(const std::uint64_t* factor, int count);
  void multiplyByPowerOfFive(int exponent);
  void shiftLeft(int bits);
  // Returns whether any bit shifted out was a one.
  bool shiftRight(int bits);

  // Replaces this number by its remainder modulo `divisor` (non-zero) and returns the quotient,
  // by long division a limb at a time. The quotient must be below 2^128.
  Uint128 divideBy(const Bignum& divisor);

  int bitLength() const;
  bool isZero() const { return size_ == 0; }
  bool operator==(const Bignum& other) const { return compare(other) == 0; }
  // The low 128 bits.
  Uint128 low128() const;

 private:
  int compare(const Bignum& other) const;
  void trim();

  // Only [0, size_) is ever read, so the rest stays uninitialised: a number costs nothing to
  // make, whatever the capacity.
  std::uint64_t limb_[kLimbCapacity];  // least significant first
  int size_;                           // limbs in use, the top one non-zero; 0 for zero
};

}  // namespace Decimal
