#include "format/value_formatter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "format/decimal_digits.h"
#include "format/decimal_extended_format.h"
#include "format/decimal_writer.h"

namespace ValueFormatter {

namespace {

using Decimal::Uint128;

constexpr int kMaxDecimals = 216;
constexpr int kMaxWidth = 255;
// Budgets up to 19 digits keep S within 64 bits.
constexpr int kMaxWordBudget = 19;

int budgetOf(RealKind kind) {
  switch (kind) {
    case RealKind::Single: return 10;
    case RealKind::Double: return 17;
    case RealKind::Extended: return 21;
  }
  return 21;
}

// The text's value in units of its last place: units × 10^zeros. A value that shows as zero has
// 0 units.
struct PlacedDigits {
  Uint128 units;
  int zeros;
};

// The dropped digits `rest` (`count` of them, the first a 4) count as 5 when, without the
// trailing zeros S does not have, there are at least four of them and they read 4 9…9 8x or
// 4 9…9 9x: exactly the numbers from 5 × 10^(count - 1) − 20 up, 0.295 being
// 0.29499999999999998 to 17 digits, which shows as 0.30.
template <typename Digits>
bool countsAsFive(Digits rest, int count) {
  while (rest % 10 == 0) {
    rest /= 10;
    --count;
  }
  return count >= 4 && rest >= static_cast<Digits>(5 * Decimal::powerOfTen(count - 1) - 20);
}

// Keeps the digits of S that stand before the end of the last requested place. S is rounded to
// the budget and padded with zeros to exactly `budget` digits; digit i weighs
// 10^(power + budget - 1 - i), the last place 10^-decimals. The first dropped digit rounds away
// from zero from 5 up, so an exact half goes up here; a carry simply makes the kept number one
// digit longer.
template <typename Digits>
PlacedDigits roundToPlaces(Digits digits, int power, int budget, int decimals) {
  const int dropped = -(power + decimals);
  if (dropped <= 0) return {digits, -dropped};
  if (dropped > budget) return {0, 0};  // S ends before the first place: the value shows as 0
  const auto unit = static_cast<Digits>(Decimal::powerOfTen(dropped));
  const Digits kept = digits / unit;
  const Digits rest = digits % unit;
  const Digits half = unit / 2;
  const bool roundUp = rest >= half || (rest >= half - half / 5 && countsAsFive(rest, dropped));
  return {kept + (roundUp ? 1 : 0), 0};
}

PlacedDigits placedDigits(const Decimal::BudgetDigits& s, int budget, int decimals) {
  if (budget <= kMaxWordBudget) {
    return roundToPlaces(static_cast<std::uint64_t>(s.digits), s.power, budget, decimals);
  }
  return roundToPlaces(s.digits, s.power, budget, decimals);
}

// The number of decimal digits of `value`, 0 for zero. A value of b bits has t or t + 1 digits,
// t = floor(b × log10 2), which (b × 1233) >> 12 gives for every b up to 128; the comparison
// with 10^t decides.
int digitCount(Uint128 value) {
  if (value == 0) return 0;
  const int high = std::bit_width(static_cast<std::uint64_t>(value >> 64));
  const int bits = high > 0 ? 64 + high : std::bit_width(static_cast<std::uint64_t>(value));
  const int estimate = (bits * 1233) >> 12;
  return estimate + (value >= Decimal::powerOfTen(estimate) ? 1 : 0);
}

using Decimal::writeDigitsBefore;

// writeDigitsBefore for a wider value: the 19 lowest digits first, with their leading zeros.
char* writeDigitsBefore(char* end, Uint128 value) {
  if ((value >> 64) == 0) return writeDigitsBefore(end, static_cast<std::uint64_t>(value));
  constexpr std::uint64_t kTenToThe19 = 10000000000000000000ULL;
  char* const lowStart = end - 19;
  const char* start = writeDigitsBefore(end, static_cast<std::uint64_t>(value % kTenToThe19));
  std::memset(lowStart, '0', static_cast<std::size_t>(start - lowStart));
  return writeDigitsBefore(lowStart, value / kTenToThe19);
}

// Blanks ahead of a text of `length` characters so that it ends a field of `width`; a text
// longer than the field stays whole.
char* writePadding(char* out, int length, int width) {
  const int padding = std::clamp(width, 0, kMaxWidth) - length;
  if (padding <= 0) return out;
  std::memset(out, ' ', static_cast<std::size_t>(padding));
  return out + padding;
}

char* writeAligned(char* out, std::string_view word, int width) {
  out = writePadding(out, static_cast<int>(word.size()), width);
  std::memcpy(out, word.data(), word.size());
  return out + word.size();
}

// The digit row of a text without its sign and point: `lead` zeros, the digits, then zeros.
struct DigitRow {
  const char* digits;
  int lead;
  int count;

  // Writes positions [from, to) of the row.
  char* write(char* out, int from, int to) const {
    const int digitsStart = std::clamp(lead, from, to);
    const int digitsEnd = std::clamp(lead + count, from, to);
    std::memset(out, '0', static_cast<std::size_t>(digitsStart - from));
    out += digitsStart - from;
    std::memcpy(out, digits + (digitsStart - lead),
                static_cast<std::size_t>(digitsEnd - digitsStart));
    out += digitsEnd - digitsStart;
    std::memset(out, '0', static_cast<std::size_t>(to - digitsEnd));
    return out + (to - digitsEnd);
  }
};

// A row of up to kShortRow digits is laid out with copies of a fixed size, which the compiler
// turns into a few vector moves: the row is built in a scratch array of zeros, then its integer
// part and its places are copied whole to their places in the text.
constexpr int kShortRow = 32;

char* layOutShortRow(char* out, const PlacedDigits& placed, int integerLength, int decimals) {
  char row[2 * kShortRow];
  std::memset(row, '0', sizeof row);
  const int rowLength = integerLength + decimals;
  writeDigitsBefore(row + rowLength, placed.units);
  std::memcpy(out, row, kShortRow);
  if (decimals == 0) return out + integerLength;
  out[integerLength] = '.';
  std::memcpy(out + integerLength + 1, row + integerLength, kShortRow);
  return out + rowLength + 1;
}

// Sign, integer part, point and places of units × 10^zeros in units of 10^-decimals. The
// integer part has at least one digit, "0" when the value is below 1; places past the digits of
// S are zeros, so no text shows more digits than the budget.
char* layOut(char* out, bool negative, const PlacedDigits& placed, int decimals, int width) {
  const int count = digitCount(placed.units);
  const int significant = count + (count > 0 ? placed.zeros : 0);
  const int integerLength = std::max(significant - decimals, 1);
  const int rowLength = integerLength + decimals;
  const int length = (negative ? 1 : 0) + rowLength + (decimals > 0 ? 1 : 0);
  out = writePadding(out, length, width);
  if (negative) *out++ = '-';
  if (placed.zeros == 0 && rowLength <= kShortRow) {
    return layOutShortRow(out, placed, integerLength, decimals);
  }
  char digitText[40];
  char* const digitsEnd = digitText + sizeof digitText;
  const char* digitsStart = writeDigitsBefore(digitsEnd, placed.units);
  const DigitRow row{digitsStart, rowLength - significant, count};
  out = row.write(out, 0, integerLength);
  if (decimals == 0) return out;
  *out++ = '.';
  return row.write(out, integerLength, rowLength);
}

}  // namespace

char* writeFixed(char* out, ExtendedFields value, RealKind kind, int decimals, int width) {
  const auto signAndExponent =
      static_cast<std::uint16_t>((value.negative ? 0x8000 : 0) | (value.exponent & 0x7FFF));
  const Decimal::ExtendedParts parts =
      Decimal::decodeExtendedBits(signAndExponent, value.significand);
  switch (parts.kind) {
    case Decimal::ExtendedClass::NotANumber: return writeAligned(out, "Nan", width);
    case Decimal::ExtendedClass::Infinity:
      return writeAligned(out, parts.negative ? "-Inf" : "+Inf", width);
    case Decimal::ExtendedClass::Zero:
    case Decimal::ExtendedClass::Finite: break;
  }
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  PlacedDigits placed{0, 0};  // zero shows as zero at every place
  if (parts.kind == Decimal::ExtendedClass::Finite) {
    const int budget = budgetOf(kind);
    const Decimal::BudgetDigits s =
        Decimal::roundToBudget(parts.significand, parts.exponent, budget);
    placed = placedDigits(s, budget, decimals);
  }
  return layOut(out, parts.negative, placed, decimals, width);
}

char* writeInteger(char* out, long long value, int width) {
  // The magnitude in unsigned arithmetic, where negating LLONG_MIN is defined.
  const auto magnitude = value < 0 ? 0 - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value);
  char digitText[20];
  char* const digitsEnd = digitText + sizeof digitText;
  char* digitsStart = writeDigitsBefore(digitsEnd, std::uint64_t{magnitude});
  if (magnitude == 0) *--digitsStart = '0';
  const auto count = static_cast<std::size_t>(digitsEnd - digitsStart);
  out = writePadding(out, (value < 0 ? 1 : 0) + static_cast<int>(count), width);
  if (value < 0) *out++ = '-';
  std::memcpy(out, digitsStart, count);
  return out + count;
}

std::string formatFixed(ExtendedFields value, RealKind kind, int decimals, int width) {
  char text[kMaxFixedLength];
  return std::string(text, writeFixed(text, value, kind, decimals, width));
}

#if TABULATE_X87_LONG_DOUBLE
char* writeFixed(char* out, long double value, RealKind kind, int decimals, int width) {
  const Decimal::ExtendedBits bits = Decimal::extendedBitsOf(value);
  const ExtendedFields fields{(bits.signAndExponent & 0x8000) != 0,
                              static_cast<std::uint16_t>(bits.signAndExponent & 0x7FFF),
                              bits.significand};
  return writeFixed(out, fields, kind, decimals, width);
}

std::string formatFixed(long double value, RealKind kind, int decimals, int width) {
  char text[kMaxFixedLength];
  return std::string(text, writeFixed(text, value, kind, decimals, width));
}
#endif

std::string formatInteger(long long value, int width) {
  char text[kMaxIntegerLength];
  return std::string(text, writeInteger(text, value, width));
}

}  // namespace ValueFormatter
