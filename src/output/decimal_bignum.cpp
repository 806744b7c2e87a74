#include "decimal_bignum.h"

#include <algorithm>
#include <array>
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

// Multiplies the `size` limbs at `limbs` by `factor` and returns the new size; there must be
// room for one limb more.
constexpr int multiplyLimbs(std::uint64_t* limbs, int size, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < size; ++i) {
    const Uint128 product = static_cast<Uint128>(limbs[i]) * factor + carry;
    limbs[i] = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> kLimbBits);
  }
  if (carry != 0) limbs[size++] = carry;
  return size;
}

// The powers 5^(512 k), k = 1 … 9, made at compile time, 6.6 KB together. The largest scale
// the conversion meets is 5^4972 (the smallest denormal), so a power of five is one entry times
// at most 14 factors of 5^27: some 3 300 limb products for the largest instead of 16 500 when
// it is built from 5^27 alone.
constexpr int kTableStep = 512;
constexpr int kTableEntries = 9;

template <typename Visit>
constexpr void forEachTablePower(Visit visit) {
  // Each factor adds at most one limb.
  constexpr int kFactors = kTableEntries * ((kTableStep + kFiveStep - 1) / kFiveStep);
  std::uint64_t power[kFactors + 1] = {1};
  int size = 1;
  for (int k = 1; k <= kTableEntries; ++k) {
    for (int e = kTableStep; e > 0; e -= kFiveStep) {
      size = multiplyLimbs(power, size, powerOfFive(std::min(e, kFiveStep)));
    }
    visit(k, power, size);
  }
}

// Where entry k starts in the table: kTableStart[k - 1]; it ends at kTableStart[k].
constexpr auto kTableStart = [] {
  std::array<int, kTableEntries + 1> start{};
  forEachTablePower(
      [&start](int k, const std::uint64_t*, int size) { start[k] = start[k - 1] + size; });
  return start;
}();

constexpr auto kTableLimbs = [] {
  std::array<std::uint64_t, kTableStart[kTableEntries]> limbs{};
  forEachTablePower([&limbs](int k, const std::uint64_t* power, int size) {
    std::copy(power, power + size, limbs.begin() + kTableStart[k - 1]);
  });
  return limbs;
}();

}  // namespace

Bignum::Bignum(std::uint64_t value) : size_(value == 0 ? 0 : 1) {
  limb_[0] = value;
}

Bignum Bignum::fromLimbs(const std::uint64_t* limbs, int count) {
  Bignum number(0);
  number.size_ = std::clamp(count, 0, kLimbCapacity);
  std::copy(limbs, limbs + number.size_, number.limb_);
  number.trim();
  return number;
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

// Schoolbook multiplication, a row for each of this number's limbs, which the conversion keeps
// short by multiplying the long table entry last.
void Bignum::multiplyBy(const std::uint64_t* factor, int count) {
  if (size_ == 0 || count == 0) return;
  const int resultSize = std::min(size_ + count, kLimbCapacity);
  std::uint64_t result[kLimbCapacity];
  std::fill(result, result + resultSize, 0);
  for (int i = 0; i < size_; ++i) {
    const int rowEnd = std::min(count, resultSize - i);
    std::uint64_t carry = 0;
    for (int j = 0; j < rowEnd; ++j) {
      const Uint128 sum = static_cast<Uint128>(limb_[i]) * factor[j] + result[i + j] + carry;
      result[i + j] = static_cast<std::uint64_t>(sum);
      carry = static_cast<std::uint64_t>(sum >> kLimbBits);
    }
    if (i + count < resultSize) result[i + count] = carry;
  }
  std::copy(result, result + resultSize, limb_);
  size_ = resultSize;
  trim();
}

void Bignum::multiplyByPowerOfFive(int exponent) {
  const int entry = std::min(exponent / kTableStep, kTableEntries);
  exponent -= entry * kTableStep;
  for (; exponent >= kFiveStep; exponent -= kFiveStep) multiplyBy(kFiveToTheStep);
  if (exponent > 0) multiplyBy(powerOfFive(exponent));
  if (entry > 0) {
    multiplyBy(kTableLimbs.data() + kTableStart[entry - 1],
               kTableStart[entry] - kTableStart[entry - 1]);
  }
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

// Knuth's Algorithm D (The Art of Computer Programming, vol. 2, 4.3.1) with 64-bit limbs. Both
// numbers are first shifted left until the divisor's top bit is set. Then each quotient limb
// is estimated from the remainder's top two limbs over the divisor's top limb; the check against
// the divisor's second limb leaves the estimate at most one too large, and that rare case shows
// as a borrow out of the subtraction and is undone by adding the divisor back. The conversion's
// divisors are powers of five of up to 180 limbs with quotients of about 77 bits, so there are
// two or three passes over the divisor instead of one per quotient bit.
Uint128 Bignum::divideBy(const Bignum& divisor) {
  const int n = divisor.size_;
  if (n == 0 || compare(divisor) < 0) return 0;
  const int shift = std::countl_zero(divisor.limb_[n - 1]);
  const auto shiftedLimb = [shift](const std::uint64_t* limbs, int i) {
    const std::uint64_t high = limbs[i] << shift;
    return shift == 0 || i == 0 ? high : high | limbs[i - 1] >> (kLimbBits - shift);
  };
  std::uint64_t v[kLimbCapacity];
  for (int i = 0; i < n; ++i) v[i] = shiftedLimb(divisor.limb_, i);
  // The dividend, shifted alike, with one limb more for the bits that leave its top.
  std::uint64_t u[kLimbCapacity + 1];
  for (int i = 0; i < size_; ++i) u[i] = shiftedLimb(limb_, i);
  u[size_] = shift == 0 ? 0 : limb_[size_ - 1] >> (kLimbBits - shift);

  // Taken from the divisor itself, as v's top limbs are: the compiler cannot see that the
  // loop above filled v[n - 1] (n is at least 1 here).
  const std::uint64_t top = shiftedLimb(divisor.limb_, n - 1);
  const std::uint64_t second = n >= 2 ? shiftedLimb(divisor.limb_, n - 2) : 0;
  std::uint64_t quotient[2] = {0, 0};
  for (int j = size_ - n; j >= 0; --j) {
    // u[j + n] <= top, so the estimate is below 2^64 + 2 and needs at most two corrections.
    const Uint128 leading = (static_cast<Uint128>(u[j + n]) << kLimbBits) | u[j + n - 1];
    Uint128 estimate = leading / top;
    Uint128 rest = leading % top;
    const std::uint64_t next = n >= 2 ? u[j + n - 2] : 0;
    while ((estimate >> kLimbBits) != 0 || estimate * second > ((rest << kLimbBits) | next)) {
      --estimate;
      rest += top;
      if ((rest >> kLimbBits) != 0) break;
    }
    // u[j … j + n] -= estimate × v.
    const auto digit = static_cast<std::uint64_t>(estimate);
    std::uint64_t carry = 0;
    std::uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
      const Uint128 product = static_cast<Uint128>(digit) * v[i] + carry;
      carry = static_cast<std::uint64_t>(product >> kLimbBits);
      const auto low = static_cast<std::uint64_t>(product);
      const std::uint64_t minuend = u[i + j];
      u[i + j] = minuend - low - borrow;
      borrow = (minuend < low || minuend - low < borrow) ? 1 : 0;
    }
    const Uint128 taken = static_cast<Uint128>(carry) + borrow;
    const bool overdrawn = taken > u[j + n];
    u[j + n] -= static_cast<std::uint64_t>(taken);
    std::uint64_t quotientLimb = digit;
    if (overdrawn) {
      // The estimate was one too large: add one divisor back.
      --quotientLimb;
      std::uint64_t sumCarry = 0;
      for (int i = 0; i < n; ++i) {
        const Uint128 sum = static_cast<Uint128>(u[i + j]) + v[i] + sumCarry;
        u[i + j] = static_cast<std::uint64_t>(sum);
        sumCarry = static_cast<std::uint64_t>(sum >> kLimbBits);
      }
      u[j + n] += sumCarry;
    }
    if (j < 2) quotient[j] = quotientLimb;
  }
  // The remainder is u[0 … n), shifted back.
  for (int i = 0; i < n; ++i) {
    limb_[i] = shift == 0 ? u[i] : (u[i] >> shift) | (u[i + 1] << (kLimbBits - shift));
  }
  size_ = n;
  trim();
  return (static_cast<Uint128>(quotient[1]) << kLimbBits) | quotient[0];
}

}  // namespace Decimal
