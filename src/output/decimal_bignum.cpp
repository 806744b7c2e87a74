#include "output/decimal_bignum.h"

#include <algorithm>
#include <bit>

namespace Decimal {

namespace {

constexpr int kLimbBits = 64;
// 5^27 is the largest power of five below 2^64.
constexpr int kFiveStep = 27;
constexpr std::uint64_t kFiveToTheStep = 7450580596923828125ULL;

constexpr std::uint64_t powerOfFive(int exponent) {
  std::uint64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 5;
  return power;
}

}  // namespace

Bignum::Bignum(std::uint64_t value) : limb_{}, size_(value == 0 ? 0 : 1) {
  limb_[0] = value;
}

void Bignum::trim() {
  while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
}

void Bignum::multiplyBy(std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < size_; ++i) {
    const Uint128 product = static_cast<Uint128>(limb_[i]) * factor + carry;
    limb_[i] = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> kLimbBits);
  }
  if (carry != 0 && size_ < kLimbCapacity) limb_[size_++] = carry;
  trim();
}

void Bignum::multiplyByPowerOfFive(int exponent) {
  for (; exponent >= kFiveStep; exponent -= kFiveStep) multiplyBy(kFiveToTheStep);
  if (exponent > 0) multiplyBy(powerOfFive(exponent));
}

void Bignum::shiftLeft(int bits) {
  if (size_ == 0 || bits <= 0) return;
  const int limbShift = bits / kLimbBits;
  const int bitShift = bits % kLimbBits;
  if (limbShift >= kLimbCapacity) {
    size_ = 0;
    return;
  }
  // One limb more for the bits that move out of the top limb.
  const int newSize = std::min(size_ + limbShift + 1, kLimbCapacity);
  for (int i = newSize - 1; i >= limbShift; --i) {
    const int source = i - limbShift;
    std::uint64_t value = source < size_ ? limb_[source] << bitShift : 0;
    if (bitShift != 0 && source >= 1 && source - 1 < size_) {
      value |= limb_[source - 1] >> (kLimbBits - bitShift);
    }
    limb_[i] = value;
  }
  std::fill(limb_, limb_ + limbShift, 0);
  size_ = newSize;
  trim();
}

bool Bignum::shiftRight(int bits) {
  if (size_ == 0 || bits <= 0) return false;
  const int limbShift = bits / kLimbBits;
  const int bitShift = bits % kLimbBits;
  if (limbShift >= size_) {
    size_ = 0;
    return true;  // a non-zero number lost all of its bits
  }
  bool lostOne = false;
  for (int i = 0; i < limbShift; ++i) lostOne |= limb_[i] != 0;
  if (bitShift != 0) {
    lostOne |= (limb_[limbShift] & ((std::uint64_t{1} << bitShift) - 1)) != 0;
  }
  const int newSize = size_ - limbShift;
  for (int i = 0; i < newSize; ++i) {
    std::uint64_t value = limb_[i + limbShift] >> bitShift;
    if (bitShift != 0 && i + limbShift + 1 < size_) {
      value |= limb_[i + limbShift + 1] << (kLimbBits - bitShift);
    }
    limb_[i] = value;
  }
  size_ = newSize;
  trim();
  return lostOne;
}

int Bignum::bitLength() const {
  if (size_ == 0) return 0;
  return (size_ - 1) * kLimbBits + std::bit_width(limb_[size_ - 1]);
}

Uint128 Bignum::low128() const {
  const Uint128 low = size_ > 0 ? limb_[0] : 0;
  const Uint128 high = size_ > 1 ? limb_[1] : 0;
  return (high << kLimbBits) | low;
}

int Bignum::compare(const Bignum& other) const {
  if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
  for (int i = size_ - 1; i >= 0; --i) {
    if (limb_[i] != other.limb_[i]) return limb_[i] < other.limb_[i] ? -1 : 1;
  }
  return 0;
}

void Bignum::subtract(const Bignum& other) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < size_; ++i) {
    const std::uint64_t subtrahend = i < other.size_ ? other.limb_[i] : 0;
    const std::uint64_t difference = limb_[i] - subtrahend - borrow;
    borrow = (limb_[i] < subtrahend || (limb_[i] == subtrahend && borrow != 0)) ? 1 : 0;
    limb_[i] = difference;
  }
  trim();
}

// Shift-and-subtract: the divisor is lined up under the dividend's top bit and walked down one
// bit per quotient bit. The conversion asks only for quotients of about 77 bits, so this costs a
// few dozen passes over the limbs, which is cheaper than a general long division.
Uint128 Bignum::divideBy(Bignum divisor) {
  if (divisor.isZero()) return 0;
  const int shift = bitLength() - divisor.bitLength();
  if (shift < 0) return 0;
  divisor.shiftLeft(shift);
  Uint128 quotient = 0;
  for (int bit = shift; bit >= 0; --bit) {
    quotient <<= 1;
    if (compare(divisor) >= 0) {
      subtract(divisor);
      quotient |= 1;
    }
    divisor.shiftRight(1);
  }
  return quotient;
}

}  // namespace Decimal
