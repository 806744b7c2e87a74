#pragma once

// How the run's software arithmetic stops it: on processors without x87 arithmetic nothing in
// the processor traps, so the run checks the conditions each step raised and, on invalid
// operation, division by zero or overflow, hands the fault to the handler the platform set
// here when it armed its fault trap. The handler fills the failure record and resumes in the
// shut-down; it never returns.

#include <cstdint>

namespace SoftTrap {

// number: the failure number; codeAddress: a code address of the faulting step in the run;
// frame: the run's frame, where the walk of the call chain begins.
using Handler = void (*)(std::uint16_t number, std::uintptr_t codeAddress, const void* frame);

inline Handler handler = nullptr;

}  // namespace SoftTrap
