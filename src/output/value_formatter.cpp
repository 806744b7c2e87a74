#include "output/value_formatter.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "output/decimal_digits.h"
#include "output/decimal_extended_format.h"

namespace ValueFormatter {

namespace {

constexpr int kMaxDecimals = 216;
constexpr int kMaxWidth = 255;

int budgetOf(RealKind kind) {
  switch (kind) {
    case RealKind::Single: return 10;
    case RealKind::Double: return 17;
    case RealKind::Extended: return 21;
  }
  return 21;
}

// Adds one to the last digit of S. A 9 that overflows becomes a trailing zero and is dropped, so
// S ends at the digit that absorbed the carry; when no digit can absorb it (S was all nines, or
// empty), S becomes the single digit 1 one place further left.
void addOneToLastDigit(Decimal::SignificantDigits& s) {
  while (s.length > 0 && s.digit(s.length - 1) == 9) --s.length;
  if (s.length > 0) {
    ++s.digit(s.length - 1);
    return;
  }
  s.digit(0) = 1;
  s.length = 1;
  ++s.exponent;
}

// A dropped 4 also rounds up when it is followed by at least three more digits, all of them 9
// except the last two of S, and the first of those last two is an 8 or a 9: 0.295 is
// 0.29499999999999998 to 17 digits, and shows as 0.30.
bool countsAsFive(const Decimal::SignificantDigits& s, int first) {
  if (s.digit(first) != 4 || s.length - first - 1 < 3) return false;
  for (int i = first + 1; i < s.length - 2; ++i) {
    if (s.digit(i) != 9) return false;
  }
  return s.digit(s.length - 2) >= 8;
}

// Keeps the digits of S that stand before the end of the last requested place. The first
// dropped digit rounds away from zero from 5 up, so an exact half goes up here.
void roundToPlaces(Decimal::SignificantDigits& s, int decimals) {
  const int places = s.exponent + decimals;
  if (places < 0) {
    s.length = 0;
    return;
  }
  if (places >= s.length) return;
  const bool roundUp = s.digit(places) >= 5 || countsAsFive(s, places);
  s.length = places;
  if (roundUp) addOneToLastDigit(s);
}

// Makes `text` a field of blanks for a text of `length` characters right-aligned in `width`, and
// returns where that text starts. A longer text than the width stays whole.
char* makeField(std::string& text, int length, int width) {
  const int padding = std::max(0, std::clamp(width, 0, kMaxWidth) - length);
  text.assign(static_cast<std::size_t>(padding + length), ' ');
  return text.data() + padding;
}

std::string aligned(std::string_view word, int width) {
  std::string text;
  std::copy(word.begin(), word.end(), makeField(text, static_cast<int>(word.size()), width));
  return text;
}

char* writeDigits(const Decimal::SignificantDigits& s, int first, int end, char* out) {
  for (int i = first; i < end; ++i) *out++ = static_cast<char>('0' + s.digit(i));
  return out;
}

char* writeZeros(int count, char* out) {
  return std::fill_n(out, std::max(0, count), '0');
}

// Sign, integer part, point and places. Digit i of S has weight 10^(E - 1 - i): the first E
// digits form the integer part, and place k after the point shows digit E + k - 1; where S has no
// digit, a 0 stands.
std::string layOut(bool negative, const Decimal::SignificantDigits& s, int decimals, int width) {
  const int e = s.exponent;
  const bool integerPartIsZero = e <= 0 || s.length == 0;
  const int integerLength = integerPartIsZero ? 1 : e;
  const int length = (negative ? 1 : 0) + integerLength + (decimals > 0 ? 1 + decimals : 0);
  std::string text;
  char* out = makeField(text, length, width);
  if (negative) *out++ = '-';
  if (integerPartIsZero) {
    *out++ = '0';
  } else {
    out = writeDigits(s, 0, std::min(e, s.length), out);
    out = writeZeros(e - s.length, out);
  }
  if (decimals > 0) {
    *out++ = '.';
    // Rounding to the places has already ended S at or before the last place; the clamp only
    // keeps the writes inside the field whatever S holds.
    const int leadingZeros = std::clamp(-e, 0, decimals);
    const int first = std::max(e, 0);  // the digit of S at the first place, when E >= 0
    const int shown = std::clamp(s.length - first, 0, decimals - leadingZeros);
    out = writeZeros(leadingZeros, out);
    out = writeDigits(s, first, first + shown, out);
    writeZeros(decimals - leadingZeros - shown, out);
  }
  return text;
}

}  // namespace

std::string formatFixed(long double value, RealKind kind, int decimals, int width) {
  const Decimal::ExtendedParts parts = Decimal::decodeExtended(value);
  switch (parts.kind) {
    case Decimal::ExtendedClass::NotANumber: return aligned("Nan", width);
    case Decimal::ExtendedClass::Infinity: return aligned(parts.negative ? "-Inf" : "+Inf", width);
    case Decimal::ExtendedClass::Zero:
    case Decimal::ExtendedClass::Finite: break;
  }
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  // Zero has an empty S and E = 1.
  Decimal::SignificantDigits s =
      parts.kind == Decimal::ExtendedClass::Zero
          ? Decimal::SignificantDigits{{}, 0, 0, 1}
          : Decimal::significantDigits(parts.significand, parts.exponent, budgetOf(kind));
  roundToPlaces(s, decimals);
  return layOut(parts.negative, s, decimals, width);
}

std::string formatInteger(long long value, int width) {
  // The magnitude in unsigned arithmetic, where negating LLONG_MIN is defined.
  const auto magnitude = value < 0 ? 0 - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value);
  char digits[20];
  char* start = digits + sizeof digits;
  unsigned long long rest = magnitude;
  do {
    *--start = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  const int digitCount = static_cast<int>(digits + sizeof digits - start);
  std::string text;
  char* out = makeField(text, (value < 0 ? 1 : 0) + digitCount, width);
  if (value < 0) *out++ = '-';
  std::copy(start, digits + sizeof digits, out);
  return text;
}

}  // namespace ValueFormatter
