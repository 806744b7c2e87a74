#pragma once

// Numbers to text: a real in fixed-point notation, cut first to the significant-digit budget of
// its precision class and then rounded to the requested decimals; an integer in plain decimal.
// Both are right-aligned in a minimum field width. The formatter keeps no state and cannot fail.

#include <string>

// The precision class under which a real is handed over; it selects the digit budget.
enum class RealKind { Single, Double, Extended };

namespace ValueFormatter {

// The text of `value` with `decimals` digits after the point, at least `width` characters wide.
std::string formatFixed(long double value, RealKind kind, int decimals, int width);

// The text of `value` in decimal, at least `width` characters wide.
std::string formatInteger(long long value, int width);

}  // namespace ValueFormatter
