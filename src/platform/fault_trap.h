#pragma once

// The trap for arithmetic faults. A fault of the floating-point unit (invalid operation,
// division by zero, overflow) stops the run: the platform's handler records it and the thread
// resumes in a landing routine that shuts the program down. Each platform (posix/, win32/)
// implements the handler; fault_trap_common.h holds what they share.

#include "tabulation/failure_record.h"

namespace Platform {

// Arms the trap for floating-point faults. On a fault the handler resets the floating-point
// unit, fills `record` (number, address, call chain walked outward until `entryFrame`, the
// frame of the program's entry) and resumes in `landing`, which must not return. Without x87
// the faults are the conditions the run's software arithmetic raised (tabulation/soft_trap.h).
void armFaultTrap(FailureRecord& record, void (*landing)(), const void* entryFrame);

// Turns the raw code addresses of `record` into offsets from the base of the module that holds
// each of them. Not for the fault handler itself: it may take locks.
void resolveCodeAddresses(FailureRecord& record);

}  // namespace Platform
