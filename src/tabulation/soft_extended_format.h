#pragma once

// The text of a software extended value, through the value formatter.
//
// ADAPTER, until the formatter takes an extended value's fields (sign and exponent, significand)
// itself: the formatter reads its long double argument as the x87 encoding in the argument's
// first ten bytes, without any floating-point instruction, so the value's encoding is handed
// over in those bytes. On processors whose long double is another format the argument is not
// that number as a long double; it only carries the bytes.

#include <string>

#include "output/value_formatter.h"
#include "tabulation/soft_extended.h"

std::string formatSoftExtended(SoftExtended value, RealKind kind, int decimals, int width);
