// The trap for floating-point faults on Unix: SIGFPE.
//
// The handler runs on the faulting thread. It records the failure, walks the chain of frame
// pointers from the faulting frame outward, resets the floating-point state that the kernel
// will restore on return, and makes the thread resume in the landing routine instead of the
// faulting instruction. The landing then runs as ordinary code (not in signal context) and
// shuts the program down; nothing is unwound.
//
// Only a fault raised by the processor (si_code > 0) is an arithmetic failure. A SIGFPE sent
// by a process (kill, sigqueue, tgkill: si_code <= 0) ends the program like any other ending
// signal: the terminal settings are put back and the default action ends it.
//
// Everything the handler does is async-signal-safe: loads and stores of plain memory, and for
// a sent SIGFPE tcsetattr, signal and raise.

#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "platform/fault_trap_common.h"
#include "platform/x87_environment.h"
#include "session/terminal_session.h"

namespace {

using FaultTrap::entryFrame;
using FaultTrap::failureRecord;
using FaultTrap::landingRoutine;

uint16_t failureNumber(int code) {
  switch (code) {
    case FPE_FLTDIV:
    case FPE_INTDIV: return kDivisionByZero;
    case FPE_FLTOVF: return kOverflow;
    default: return kInvalidOperation;
  }
}

// Follows saved frame pointers: [frame] holds the caller's frame, [frame + 8] the return
// address. Every frame of the run lies on the stack between the faulting stack pointer and the
// entry's frame, each above the one before it; a frame pointer outside that range ends the walk
// before it is read, so reading can never fault. The walk also ends at the entry's frame, and
// when the record is full.
void walkCallChain(uintptr_t frame, uintptr_t stackPointer, FailureRecord& record) {
  uintptr_t lowest = stackPointer;
  while (record.callerCount < FailureRecord::kMaxCallers) {
    if (frame < lowest || frame % alignof(uintptr_t) != 0 || frame >= entryFrame) return;
    const auto* slots = reinterpret_cast<const uintptr_t*>(frame);
    record.callers[record.callerCount++] = slots[1];
    const uintptr_t caller = slots[0];
    if (caller >= entryFrame) return;
    lowest = frame + 16;
    frame = caller;
  }
}

void onFloatingPointFault(int, siginfo_t* info, void* context) {
  auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
  if (info == nullptr || info->si_code <= 0) {
    // Sent, not raised: it comes again under the default action when the handler returns.
    TerminalSession::putSettingsBack();
    signal(SIGFPE, SIG_DFL);
    raise(SIGFPE);
    return;
  }
  if (failureRecord == nullptr || failureRecord->number != 0) {
    // A fault after the first one (in the shut-down itself): the default action ends the
    // process when the instruction faults again.
    signal(SIGFPE, SIG_DFL);
    return;
  }
  const auto instruction = static_cast<uintptr_t>(machine->gregs[REG_RIP]);
  const auto stackPointer = static_cast<uintptr_t>(machine->gregs[REG_RSP]);

  FailureRecord& record = *failureRecord;
  record.number = failureNumber(info->si_code);
  record.address = instruction;
  walkCallChain(static_cast<uintptr_t>(machine->gregs[REG_RBP]), stackPointer, record);

  // The state the kernel restores: empty register stack, no pending exception, our control
  // words. This is the reset of the unit; it takes effect when the handler returns.
  if (machine->fpregs != nullptr) {
    machine->fpregs->cwd = X87::kControlWord;
    machine->fpregs->swd = 0;
    machine->fpregs->ftw = 0;  // abridged tag word: every register empty
    machine->fpregs->mxcsr = X87::kMxcsr;
  }

  // Resume in the landing as if it had just been called.
  machine->gregs[REG_RSP] = static_cast<greg_t>(FaultTrap::landingStackPointer(stackPointer));
  machine->gregs[REG_RIP] = reinterpret_cast<greg_t>(landingRoutine);
}

}  // namespace

void FaultTrap::installHandler() {
  struct sigaction action = {};
  action.sa_sigaction = onFloatingPointFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

uintptr_t FaultTrap::moduleOffset(uintptr_t address) {
  Dl_info module;
  if (dladdr(reinterpret_cast<void*>(address), &module) == 0 || module.dli_fbase == nullptr) {
    return address;
  }
  return address - reinterpret_cast<uintptr_t>(module.dli_fbase);
}
