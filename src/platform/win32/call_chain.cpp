#include "win32/call_chain.h"

#include <atomic>
#include <cstddef>

#include "platform/fault_trap_common.h"

namespace {

// The walk in progress: its thread, and where it resumes when reading the chain faults.
std::atomic<DWORD> walkingThread{0};
void* resumePoint[5];  // a __builtin_setjmp buffer: frame pointer, resume label, stack pointer

// Runs in place of the read that faulted, on the stack below it; the jump drops the frames of
// the unwinder and goes back into walk(), whose frame is still intact.
[[noreturn]] void abandonWalk() {
  __builtin_longjmp(resumePoint, 1);
}

// Called for every exception of the process, before any frame-based handler. Only a fault on
// the walking thread during the walk is its business; it touches nothing but the faulting
// context.
LONG WINAPI onFaultWhileWalking(EXCEPTION_POINTERS* exception) {
  if (walkingThread.load() != GetCurrentThreadId()) return EXCEPTION_CONTINUE_SEARCH;
  CONTEXT& context = *exception->ContextRecord;
  context.Rsp = FaultTrap::landingStackPointer(context.Rsp);
  context.Rip = reinterpret_cast<DWORD64>(&abandonWalk);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// One step outward: `context` becomes the caller's, with Rip at the return address and Rsp as
// it was before the call. A leaf function has no unwind data; it neither calls nor moves the
// stack pointer, so its return address is on top of the stack. A caller is never a leaf.
bool unwindOneFrame(CONTEXT& context, bool innermost, const CallChain::StackBounds& stack) {
  DWORD64 imageBase = 0;
  PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
  if (function == nullptr) {
    if (!innermost || !stack.contains(context.Rsp + sizeof(DWORD64) - 1)) return false;
    context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
    context.Rsp += sizeof(DWORD64);
    return true;
  }
  PVOID handlerData = nullptr;
  DWORD64 establisherFrame = 0;
  RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                   &establisherFrame, nullptr);
  return true;
}

// The entry's frame holds `entryFrame` (its frame pointer lies between its stack pointer and
// its return address), so once a step leaves the stack pointer above `entryFrame`, the frame
// just left was the entry's, and the address reached is the runtime's.
void walkFrames(CONTEXT& context, uintptr_t entryFrame, FailureRecord& record) {
  const CallChain::StackBounds stack = CallChain::currentStackBounds();
  bool innermost = true;
  while (record.callerCount < FailureRecord::kMaxCallers) {
    const DWORD64 frame = context.Rsp;
    if (!stack.contains(frame) || frame % sizeof(DWORD64) != 0) return;
    if (!unwindOneFrame(context, innermost, stack)) return;
    innermost = false;
    if (context.Rsp > entryFrame) return;
    if (context.Rsp <= frame || !stack.contains(context.Rsp) || context.Rip == 0) return;
    record.callers[record.callerCount++] = context.Rip;
  }
}

// The thread's information block lies at the start of its TEB, which gs addresses: StackBase
// is the stack's top, StackLimit the lowest committed address.
template <size_t offset>
uintptr_t threadBlockWord() {
  uintptr_t word;
  asm volatile("movq %%gs:%c1, %0" : "=r"(word) : "i"(offset));
  return word;
}

}  // namespace

CallChain::StackBounds CallChain::currentStackBounds() {
  return {threadBlockWord<offsetof(NT_TIB, StackLimit)>(),
          threadBlockWord<offsetof(NT_TIB, StackBase)>()};
}

void CallChain::armReadGuard() {
  static const bool armed = AddVectoredExceptionHandler(1, onFaultWhileWalking) != nullptr;
  (void)armed;
}

// The walk steps on a copy: the fault's own context is what the thread resumes with.
void CallChain::walk(const CONTEXT& fault, uintptr_t entryFrame, FailureRecord& record) {
  CONTEXT context = fault;
  if (__builtin_setjmp(resumePoint) == 0) {
    walkingThread.store(GetCurrentThreadId());
    walkFrames(context, entryFrame, record);
  }
  walkingThread.store(0);
}
