#pragma once

// What the fault traps of all platforms share: the trap's state, set when it is armed and read
// by the platform's handler, and where the thread resumes. Each platform supplies the two
// functions declared at the end; fault_trap_common.cpp does the rest of Platform::armFaultTrap
// and Platform::resolveCodeAddresses.

#include <cstdint>

#include "tabulation/failure_record.h"

namespace FaultTrap {

// Set once by Platform::armFaultTrap, before any fault; the handler only reads them, which is
// async-signal-safe.
extern FailureRecord* failureRecord;  // where the first fault is recorded
extern void (*landingRoutine)();      // where the thread resumes after it
extern uintptr_t entryFrame;          // the frame of the program's entry: the walk ends there

// The stack pointer for resuming in a routine as if it had just been called, from the stack
// pointer of the code that was interrupted. The routine's frame must not overlap anything that
// code may still have below its stack pointer: the 128-byte red zone a leaf function may use
// without moving it (System V), or the records of an exception being dispatched (Windows);
// 64 bytes more keep clear of both. At a function's entry the stack pointer is 8 below a
// multiple of 16 (the call pushed the return address).
constexpr uintptr_t kBelowInterruptedCode = 128 + 64;
constexpr uintptr_t landingStackPointer(uintptr_t interruptedStackPointer) {
  return ((interruptedStackPointer - kBelowInterruptedCode) & ~uintptr_t{15}) - 8;
}

// ---- Supplied by each platform ----

// Installs the platform's handler of floating-point faults.
void installHandler();

// An address as an offset from the base of the module (executable or library) holding it; an
// address outside every module stays as it is.
uintptr_t moduleOffset(uintptr_t address);

}  // namespace FaultTrap
