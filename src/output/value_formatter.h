#pragma once

// Numbers to text: a real in fixed-point notation, cut first to the significant-digit budget of
// its precision class and then rounded to the requested decimals; an integer in plain decimal.
// Both are right-aligned in a minimum field width. The formatter keeps no state and cannot fail.
//
// formatFixed reads the real's bits and works on them with integer arithmetic only: no
// floating-point instruction touches the argument, so it is safe with the invalid-operation,
// division-by-zero and overflow traps unmasked, whatever the bits are. It allocates nothing but
// the returned string, uses no locale, and gives the exact text at every magnitude.
//
// Requests outside what the program needs get these answers:
// - decimals below 0 count as 0, above 216 as 216;
// - a width below 0 counts as 0, above 255 as 255 (a longer text is still returned whole);
// - the largest magnitudes give their whole integer part, up to 4933 digits for the largest
//   extended value, with the digits past the budget written as 0;
// - bit patterns that encode no number (unnormals, pseudo-infinities, pseudo-NaNs) give "Nan"
//   like every NaN; pseudo-denormals are read as the processor reads them.

#include <string>

// The precision class under which a real is handed over; it selects the digit budget:
// 10 significant digits for Single, 17 for Double, 21 for Extended.
enum class RealKind { Single, Double, Extended };

namespace ValueFormatter {

// The text of `value` with `decimals` digits after the point (none and no point for 0), at least
// `width` characters wide. NaN gives "Nan", the infinities "+Inf" and "-Inf"; any other value
// with its sign bit set, zero included, begins with "-".
std::string formatFixed(long double value, RealKind kind, int decimals, int width);

// The text of `value` in decimal, "-" before a negative one, at least `width` characters wide.
std::string formatInteger(long long value, int width);

}  // namespace ValueFormatter
