// The fault trap on Unix processors without x87 arithmetic (aarch64, riscv64).
//
// Their floating-point units do not trap, and the run's extended arithmetic is software that
// checks after every step what the step raised (tabulation/soft_evaluation.h). A trapping
// condition calls the handler armed here, from the run's own code: it records the failure at
// the step's code address, walks the chain of frame records outward from the run's frame, and
// goes on in the landing routine, which shuts the program down and never returns.
//
// The frame records: on aarch64 the frame pointer (x29) points at {caller's x29, return
// address}; on riscv64 the frame pointer (s0) points just above {caller's s0, return address},
// the return address at s0 − 8 and the caller's s0 at s0 − 16.
//
// No arithmetic raises SIGFPE here (the processor traps nothing): a SIGFPE is one sent by a
// process, and ends the program like any other ending signal. Its handler puts the terminal's
// settings back and lets the default action end the process; it is async-signal-safe
// (tcsetattr, signal, raise).

#include <dlfcn.h>
#include <signal.h>

#include <cfenv>
#include <cstdint>

#include "platform/fault_trap_common.h"
#include "platform/process.h"
#include "session/terminal_session.h"
#include "tabulation/soft_evaluation.h"
#include "tabulation/soft_trap.h"

#if !defined(__aarch64__) && !(defined(__riscv) && __riscv_xlen == 64)
#error "This fault trap knows the frame records of aarch64 and riscv64 only."
#endif

namespace {

using FaultTrap::entryFrame;
using FaultTrap::failureRecord;
using FaultTrap::landingRoutine;

#if defined(__aarch64__)
constexpr uintptr_t kCallerFrameSlot = 0;  // where the caller's frame pointer is, from the frame
constexpr uintptr_t kReturnSlot = 8;       // where the return address is
constexpr uintptr_t kRecordBelow = 0;      // how far below the frame pointer its record begins
#else
constexpr uintptr_t kCallerFrameSlot = static_cast<uintptr_t>(-16);
constexpr uintptr_t kReturnSlot = static_cast<uintptr_t>(-8);
constexpr uintptr_t kRecordBelow = 16;
#endif

// Follows the frame records from `frame` outward. Every frame of the run lies on the stack
// between the handler's own and the entry's, each above the one before it; a frame outside
// that range ends the walk before its record is read, so reading never faults. The walk also
// ends at the entry's frame, and when the record is full.
void walkCallChain(uintptr_t frame, uintptr_t lowest, FailureRecord& record) {
  while (record.callerCount < FailureRecord::kMaxCallers) {
    if (frame - kRecordBelow < lowest || frame % alignof(uintptr_t) != 0 || frame >= entryFrame) {
      return;
    }
    const auto slot = [frame](uintptr_t offset) {
      return *reinterpret_cast<const uintptr_t*>(frame + offset);
    };
    record.callers[record.callerCount++] = slot(kReturnSlot);
    const uintptr_t caller = slot(kCallerFrameSlot);
    if (caller >= entryFrame) return;
    lowest = frame + 16 - kRecordBelow;
    frame = caller;
  }
}

[[noreturn]] void onArithmeticFault(uint16_t number, uintptr_t codeAddress, const void* frame) {
  FailureRecord& record = *failureRecord;
  record.number = number;
  record.address = codeAddress;
  const char here = 0;
  walkCallChain(reinterpret_cast<uintptr_t>(frame), reinterpret_cast<uintptr_t>(&here), record);
  Platform::resetFloatingPointUnit();
  landingRoutine();
  __builtin_unreachable();  // the landing does not return
}

// A sent SIGFPE: it comes again under the default action when the handler returns.
void onSentSignal(int) {
  TerminalSession::putSettingsBack();
  signal(SIGFPE, SIG_DFL);
  raise(SIGFPE);
}

}  // namespace

void FaultTrap::installHandler() {
  struct sigaction action = {};
  action.sa_handler = onSentSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  SoftTrap::handler = [](uint16_t number, uintptr_t codeAddress, const void* faultFrame) {
    if (failureRecord->number != 0) return;  // a fault during the shut-down: not reported
    onArithmeticFault(number, codeAddress, faultFrame);
  };
}

uintptr_t FaultTrap::moduleOffset(uintptr_t address) {
  Dl_info module;
  if (dladdr(reinterpret_cast<void*>(address), &module) == 0 || module.dli_fbase == nullptr) {
    return address;
  }
  return address - reinterpret_cast<uintptr_t>(module.dli_fbase);
}

// The processor's unit: round to nearest, nothing raised (it traps nothing here). The run's
// software arithmetic: nothing raised.
void Platform::resetFloatingPointUnit() {
  std::fesetenv(FE_DFL_ENV);
  Evaluation::raised = {};
}
