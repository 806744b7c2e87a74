#pragma once

// What the program's entry needs of its platform besides the console host and the fault trap
// (fault_trap.h): the floating-point environment, the standard error handle and the process
// exit. Each platform (posix/, win32/) implements these.

#include <cstdint>

#include "console/console_host.h"
#include "console/text_stream.h"

namespace Platform {

// Resets the x87 unit to control word 0x1332 (64-bit significand, round to nearest; invalid
// operation, division by zero and overflow unmasked) and gives the SSE unit the same masks.
// Without x87 (posix/soft_fault.cpp): the processor's unit to its defaults and the run's
// software extended arithmetic to nothing raised.
void resetFloatingPointUnit();

// The console host of this platform. The first call opens it.
ConsoleHost& consoleHost();
// Undoes what the console host changed outside the device's own state (terminal settings).
void closeConsoleHost();

// The standard error handle, unbuffered.
TextSink& standardError();

[[noreturn]] void exitProcess(int status);

}  // namespace Platform
