#pragma once

// How the fault trap of Windows reads an exception: which failure number it stands for.

#include <cstdint>

#include "win32/windows_api.h"

namespace FaultTrap {

// The failure number of a floating-point exception, 0 for any other exception.
//
// The x87 unit's faults arrive with their own codes. The SSE unit's arrive as "multiple
// traps" (or "multiple faults"); which one it was is read from the flags of MXCSR that are
// set and not masked, the invalid operation first, then the division by zero, then the
// overflow.
uint16_t failureNumberOf(const EXCEPTION_RECORD& exception, const CONTEXT& context);

}  // namespace FaultTrap
