#pragma once

// What the program's entry needs of its platform besides the console host: the floating-point
// environment, the trap for arithmetic faults, the standard error handle and the process exit.
// Each platform (posix/, win32/) implements these.

#include <cstdint>

#include "output/console_host.h"
#include "output/text_stream.h"
#include "tabulation/failure_record.h"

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

// Arms the trap for floating-point faults. On a fault the handler resets the floating-point
// unit, fills `record` (number, address, call chain walked outward until `entryFrame`, the
// frame of the program's entry) and resumes in `landing`, which must not return. Without x87
// the faults are the conditions the run's software arithmetic raised (tabulation/soft_trap.h).
void armFaultTrap(FailureRecord& record, void (*landing)(), const void* entryFrame);

// Turns the raw code addresses of `record` into offsets from the base of the module that holds
// each of them. Not for the fault handler itself: it may take locks.
void resolveCodeAddresses(FailureRecord& record);

[[noreturn]] void exitProcess(int status);

}  // namespace Platform
