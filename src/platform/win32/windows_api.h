#pragma once

// The Windows API as this platform uses it: kernel32 and the system's unwinder, without the
// min/max macros and the rarely used parts of <windows.h>.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
