// The trap for floating-point faults on Windows: a vectored exception handler.
//
// The handler runs on the faulting thread, before any frame-based handler. It records the
// failure, walks the call chain outward from the faulting frame, resets the floating-point
// state that the thread resumes with, and makes the thread resume in the landing routine
// instead of the faulting instruction. The landing then runs as ordinary code and shuts the
// program down; nothing is unwound.

#include "win32/failure_number.h"

#include "platform/fault_trap_common.h"
#include "platform/x87_environment.h"
#include "win32/call_chain.h"

namespace {

// The SSE unit's exceptions (ntstatus.h, not part of the lean <windows.h>).
constexpr DWORD kFloatMultipleFaults = 0xC00002B4;
constexpr DWORD kFloatMultipleTraps = 0xC00002B5;

// MXCSR: exception flags in bits 0-5, their masks in bits 7-12.
constexpr uint32_t kInvalidFlag = 0x01;
constexpr uint32_t kDivideByZeroFlag = 0x04;
constexpr uint32_t kOverflowFlag = 0x08;
constexpr int kMaskShift = 7;

using FaultTrap::entryFrame;
using FaultTrap::failureRecord;
using FaultTrap::landingRoutine;

uint16_t sseFailureNumber(uint32_t mxcsr) {
  const uint32_t unmasked = mxcsr & ~(mxcsr >> kMaskShift);
  if ((unmasked & kInvalidFlag) != 0) return kInvalidOperation;
  if ((unmasked & kDivideByZeroFlag) != 0) return kDivisionByZero;
  if ((unmasked & kOverflowFlag) != 0) return kOverflow;
  return kInvalidOperation;
}

// The state the thread resumes with: empty register stack, no pending exception, our control
// words. This is the reset of the unit; it takes effect when the handler returns.
void resetFloatingPointState(CONTEXT& context) {
  context.FltSave.ControlWord = X87::kControlWord;
  context.FltSave.StatusWord = 0;
  context.FltSave.TagWord = 0;  // abridged tag word: every register empty
  context.FltSave.MxCsr = X87::kMxcsr;
  context.MxCsr = X87::kMxcsr;
}

LONG WINAPI onException(EXCEPTION_POINTERS* exception) {
  const uint16_t number =
      FaultTrap::failureNumberOf(*exception->ExceptionRecord, *exception->ContextRecord);
  // A fault after the first one (in the shut-down itself) is left to the system, which ends
  // the process.
  if (number == 0 || failureRecord == nullptr || failureRecord->number != 0) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  CONTEXT& context = *exception->ContextRecord;

  FailureRecord& record = *failureRecord;
  record.number = number;
  record.address = reinterpret_cast<uintptr_t>(exception->ExceptionRecord->ExceptionAddress);
  CallChain::walk(context, entryFrame, record);

  resetFloatingPointState(context);

  // Resume in the landing as if it had just been called.
  context.Rsp = FaultTrap::landingStackPointer(context.Rsp);
  context.Rip = reinterpret_cast<DWORD64>(landingRoutine);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

// The offsets of tabulate.exe are relative to the image base the loader chose. To find the
// source line of one, add the image base the linker wrote into the file
// (`x86_64-w64-mingw32-objdump -p tabulate.exe | grep ImageBase`, 0x140000000 unless told
// otherwise) and ask `x86_64-w64-mingw32-addr2line -f -e tabulate.exe 0x<base + offset>`.
uintptr_t FaultTrap::moduleOffset(uintptr_t address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(address), &module) ||
      module == nullptr) {
    return address;
  }
  return address - reinterpret_cast<uintptr_t>(module);
}

uint16_t FaultTrap::failureNumberOf(const EXCEPTION_RECORD& exception, const CONTEXT& context) {
  switch (exception.ExceptionCode) {
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_STACK_CHECK: return kInvalidOperation;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return kDivisionByZero;
    case EXCEPTION_FLT_OVERFLOW: return kOverflow;
    case kFloatMultipleFaults:
    case kFloatMultipleTraps: return sseFailureNumber(context.MxCsr);
    default: return 0;
  }
}

void FaultTrap::installHandler() {
  CallChain::armReadGuard();
  static const bool armed = AddVectoredExceptionHandler(1, onException) != nullptr;
  (void)armed;
}
