#pragma once

// Numbers to text: a real in fixed-point notation, cut first to the significant-digit budget of
// its precision class and then rounded to the requested decimals; an integer in plain decimal.
// Both are right-aligned in a minimum field width. The formatter keeps no state and cannot fail.
//
// formatFixed reads the real's bits and works on them with integer arithmetic only: no
// floating-point instruction touches the argument, so it is safe with the invalid-operation,
// division-by-zero and overflow traps unmasked, whatever the bits are. It uses no locale and
// gives the exact text at every magnitude. The write forms put the text into the caller's
// buffer and allocate nothing; the format forms return it as a string.
//
// Requests outside what the program needs get these answers:
// - decimals below 0 count as 0, above 216 as 216;
// - a width below 0 counts as 0, above 255 as 255 (a longer text is still returned whole);
// - the largest magnitudes give their whole integer part, up to 4933 digits for the largest
//   extended value, with the digits past the budget written as 0;
// - bit patterns that encode no number (unnormals, pseudo-infinities, pseudo-NaNs) give "Nan"
//   like every NaN; pseudo-denormals are read as the processor reads them.

#include <cfloat>
#include <cstdint>
#include <string>

// Where long double is the x87 80-bit extended format (x86-64 with GCC or clang) the formatter
// takes long doubles; everywhere it takes the format's fields.
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define TABULATE_X87_LONG_DOUBLE 1
#else
#define TABULATE_X87_LONG_DOUBLE 0
#endif

// The precision class under which a real is handed over; it selects the digit budget:
// 10 significant digits for Single, 17 for Double, 21 for Extended.
enum class RealKind { Single, Double, Extended };

namespace ValueFormatter {

// The longest texts: a sign, the 4933 integer digits of the largest extended value, the point and
// 216 places; and a sign with the 19 digits of the largest integer, or else the widest field.
inline constexpr int kMaxFixedLength = 1 + 4933 + 1 + 216;
inline constexpr int kMaxIntegerLength = 255;

// A real given by the fields of the 80-bit extended format, for processors without it: the
// sign, the biased exponent (only its low 15 bits count) and the 64-bit significand with its
// explicit integer bit. Every pattern is read as the x87 reads it, as the table in
// decimal_extended_format.h lists.
struct ExtendedFields {
  bool negative;
  std::uint16_t exponent;
  std::uint64_t significand;
};

// Writes the text formatFixed returns to `out`, which has room for kMaxFixedLength characters,
// and returns the end of the text. The bytes after the text, up to kMaxFixedLength, may be
// overwritten: short texts are laid out with copies of a fixed size.
char* writeFixed(char* out, ExtendedFields value, RealKind kind, int decimals, int width);

// Writes the text formatInteger returns to `out`, which has room for kMaxIntegerLength
// characters, and returns the end of what it wrote.
char* writeInteger(char* out, long long value, int width);

// The text of `value` with `decimals` digits after the point (none and no point for 0), at least
// `width` characters wide. NaN gives "Nan", the infinities "+Inf" and "-Inf"; any other value
// with its sign bit set, zero included, begins with "-".
std::string formatFixed(ExtendedFields value, RealKind kind, int decimals, int width);

#if TABULATE_X87_LONG_DOUBLE
// The same for a long double: its fields, read from its bytes.
char* writeFixed(char* out, long double value, RealKind kind, int decimals, int width);
std::string formatFixed(long double value, RealKind kind, int decimals, int width);
#endif

// The text of `value` in decimal, "-" before a negative one, at least `width` characters wide.
std::string formatInteger(long long value, int width);

}  // namespace ValueFormatter
