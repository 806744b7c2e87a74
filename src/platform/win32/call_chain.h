#pragma once

// The call chain of a trapped fault, walked with the system's unwinder.
//
// On x64 Windows the frame pointer is no reliable chain: code built without one (the runtime's
// own routines among them) may use the register for anything. Every function that calls
// others has unwind data instead, and RtlVirtualUnwind turns the registers of a frame into
// those of its caller, at the return address.

#include <cstdint>

#include "tabulation/failure_record.h"
#include "win32/windows_api.h"

namespace CallChain {

// The committed part of the current thread's stack, [low, high): every address in it can be
// read.
struct StackBounds {
  uintptr_t low = 0;
  uintptr_t high = 0;
  bool contains(uintptr_t address) const { return address >= low && address < high; }
};
StackBounds currentStackBounds();

// Installs the handler that ends a walk whose reading faults. Once, before the first walk,
// outside any exception handler.
void armReadGuard();

// Adds to `record.callers`, innermost first, the return address of every caller outward from
// the frame of `fault`. The walk stops
//   - at the frame of the entry, the one that holds `entryFrame`: its return address (into the
//     runtime that called the entry) is not recorded;
//   - at a frame that does not lie further out on the stack than the one before it, or lies
//     outside the stack;
//   - at a caller without unwind data (only the innermost frame may be a leaf function);
//   - when the record is full;
//   - when reading the chain faults.
// One walk at a time, on any thread.
void walk(const CONTEXT& fault, uintptr_t entryFrame, FailureRecord& record);

}  // namespace CallChain
