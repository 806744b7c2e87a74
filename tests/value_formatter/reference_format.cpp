#include "reference_format.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "x87_value.h"

namespace Reference {

namespace {

// A broken expectation of the reference itself: no comparison with it would mean anything.
[[noreturn]] void fail(const char* what, const char* text) {
  std::fprintf(stderr, "reference formatter: %s: %s\n", what, text);
  std::abort();
}

// "d.ddd…e±x" as the digits without the point, trailing zeros kept, and the exponent of the
// form 0.ddd… × 10^exponent.
Expansion readScientific(const char* text) {
  const char* mark = std::strchr(text, 'e');
  if (mark == nullptr || text[1] != '.') fail("not d.ddde±x", text);
  std::string digits(1, text[0]);
  digits.append(text + 2, static_cast<std::size_t>(mark - (text + 2)));
  return {digits, std::atoi(mark + 1) + 1};
}

void dropTrailingZeros(std::string& digits) {
  digits.erase(digits.find_last_not_of('0') + 1);
}

std::string scientific(long double magnitude, int precision) {
  std::vector<char> text(static_cast<std::size_t>(precision) + 32);
  std::snprintf(text.data(), text.size(), "%.*Le", precision, magnitude);
  return text.data();
}

// Adds one in the last place of digits; all nines (or nothing) become "1" one place up.
void addOneInLastPlace(std::string& digits, int& exponent) {
  while (!digits.empty() && digits.back() == '9') digits.pop_back();
  if (digits.empty()) {
    // Not `digits = "1"`: from that g++ 12 at -O3 warns of an overlapping copy that cannot
    // happen (-Wrestrict).
    digits.assign(1, '1');
    ++exponent;
  } else {
    ++digits.back();
  }
}

void roundToBudget(Expansion& x, int budget) {
  if (x.digits.size() <= static_cast<std::size_t>(budget)) return;
  const char next = x.digits[budget];
  const bool restIsZero = x.digits.find_first_not_of('0', budget + 1) == std::string::npos;
  const bool lastKeptIsOdd = (x.digits[budget - 1] - '0') % 2 == 1;
  const bool up = next > '5' || (next == '5' && (!restIsZero || lastKeptIsOdd));
  x.digits.resize(budget);
  if (up) addOneInLastPlace(x.digits, x.exponent);
  dropTrailingZeros(x.digits);
}

// The dropped digit at `place` is a 4 followed by at least three digits, all 9 except the last
// two, of which the first is 8 or 9.
bool nearFive(const std::string& digits, std::size_t place) {
  const std::string after = digits.substr(place + 1);
  if (digits[place] != '4' || after.size() < 3) return false;
  const std::string beforeLastTwo = after.substr(0, after.size() - 2);
  const char firstOfLastTwo = after[after.size() - 2];
  return beforeLastTwo.find_first_not_of('9') == std::string::npos &&
         (firstOfLastTwo == '8' || firstOfLastTwo == '9');
}

void roundToDecimals(Expansion& x, int decimals) {
  const int place = x.exponent + decimals;
  if (place < 0) {
    x.digits.clear();
  } else if (static_cast<std::size_t>(place) < x.digits.size()) {
    const bool up = x.digits[place] >= '5' || nearFive(x.digits, place);
    x.digits.resize(place);
    if (up) addOneInLastPlace(x.digits, x.exponent);
  }
}

std::string layOut(bool negative, const Expansion& x, int decimals) {
  std::string integerPart;
  std::string fraction;
  if (x.digits.empty()) {
    integerPart = "0";
  } else if (x.exponent <= 0) {
    integerPart = "0";
    fraction = std::string(-x.exponent, '0') + x.digits;
  } else {
    integerPart = x.digits.substr(0, x.exponent);
    integerPart.resize(x.exponent, '0');
    if (x.digits.size() > static_cast<std::size_t>(x.exponent)) {
      fraction = x.digits.substr(x.exponent);
    }
  }
  if (fraction.size() > static_cast<std::size_t>(decimals)) {
    fail("digits left past the last place", fraction.c_str());
  }
  fraction.resize(decimals, '0');
  return (negative ? "-" : "") + integerPart + (decimals > 0 ? "." + fraction : "");
}

std::string aligned(std::string text, int width) {
  width = std::clamp(width, 0, 255);
  if (text.size() < static_cast<std::size_t>(width)) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

int budgetOf(RealKind kind) {
  return kind == RealKind::Single ? 10 : kind == RealKind::Double ? 17 : 21;
}

Expansion exactExpansion(long double magnitude) {
  if (magnitude == 0) return {"", 1};
  int binaryExponent = 0;
  (void)std::frexp(magnitude, &binaryExponent);  // magnitude = f × 2^binaryExponent, f in [½, 1)
  // The 64-bit significand makes magnitude × 2^(64 - binaryExponent) an integer: at most
  // 64 - binaryExponent digits follow the point, and at most 0.302 × binaryExponent + 1 digits
  // precede it. The precision leaves room for both.
  const int precision =
      binaryExponent < 64 ? 64 - binaryExponent + 24 : binaryExponent * 30103 / 100000 + 24;
  const std::string text = scientific(magnitude, precision);
  Expansion x = readScientific(text.c_str());
  dropTrailingZeros(x.digits);
  if (x.digits.size() >= static_cast<std::size_t>(precision) + 1) {
    fail("the expansion did not end within the precision", text.c_str());
  }
  return x;
}

Expansion leadingExpansion(long double magnitude, int count) {
  if (magnitude == 0) return {"", 1};
  const int mode = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  const std::string cut = scientific(magnitude, count - 1);
  std::fesetround(FE_UPWARD);
  const std::string up = scientific(magnitude, count - 1);
  std::fesetround(mode);
  Expansion x = readScientific(cut.c_str());
  if (cut != up) {
    x.digits += '1';  // something non-zero follows the digits
  } else {
    dropTrailingZeros(x.digits);
  }
  return x;
}

std::string fixedText(bool negative, Expansion x, RealKind kind, int decimals) {
  decimals = std::clamp(decimals, 0, 216);
  roundToBudget(x, budgetOf(kind));
  roundToDecimals(x, decimals);
  return layOut(negative, x, decimals);
}

std::string formatFixed(std::uint16_t signAndExponent, std::uint64_t significand, RealKind kind,
                        int decimals, int width) {
  constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  const bool negative = (signAndExponent & 0x8000) != 0;
  const int field = signAndExponent & 0x7FFF;
  const bool integerBit = (significand & kIntegerBit) != 0;
  if (field == 0x7FFF) {
    const bool infinity = significand == kIntegerBit;
    return aligned(infinity ? (negative ? "-Inf" : "+Inf") : "Nan", width);
  }
  if (field != 0 && !integerBit) return aligned("Nan", width);
  // A pseudo-denormal has the value of the normal with exponent field 1.
  const int canonicalField = field == 0 && integerBit ? 1 : field;
  const long double magnitude =
      X87Value::fromBits(static_cast<std::uint16_t>(canonicalField), significand).toLongDouble();
  const Expansion x = leadingExpansion(magnitude, budgetOf(kind) + 1);
  return aligned(fixedText(negative, x, kind, decimals), width);
}

}  // namespace Reference
