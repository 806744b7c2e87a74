#pragma once

// The program's one decimal writer: the digits of an unsigned number, two at a time from the
// right. The value formatter writes every number of the report with it, the terminal's renderer
// the numbers of its escape sequences.

#include <cstdint>
#include <cstring>

namespace Decimal {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `value` so that they end just before `end`, and returns where
// they start. Zero has no digits.
inline char* writeDigitsBefore(char* end, std::uint64_t value) {
  while (value >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * value, 2);
  } else if (value > 0) {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

}  // namespace Decimal
