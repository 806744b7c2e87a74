// The fault trap of Windows: a trapped floating-point fault is recorded with its number, the
// place where it was signalled and the callers out to the entry, the unit is reset, and the
// thread resumes in the landing.
//
// Each test plays the program: an entry that arms the trap with its own frame and calls code
// that faults; the landing notes what it finds and jumps back into the entry.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/fault_trap.h"
#include "platform/x87_environment.h"
#include "support/fault_landing.h"
#include "win32/failure_number.h"

namespace {

using namespace FaultLanding;

[[gnu::noinline]] void callsDivideByZero() {
  divideByZeroX87();
  asm volatile("" ::: "memory");  // no tail call: this frame stays on the chain
}

int recursionsLeft = 0;
[[gnu::noinline]] void recurseThenDivideByZero() {
  if (recursionsLeft-- > 0) {
    recurseThenDivideByZero();
  } else {
    divideByZeroX87();
  }
  asm volatile("" ::: "memory");
}

uintptr_t addressOf(void (*function)()) {
  return reinterpret_cast<uintptr_t>(function);
}

// The start of the function that holds `address`, by the image's unwind data.
uintptr_t functionHolding(uintptr_t address) {
  DWORD64 imageBase = 0;
  const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(address, &imageBase, nullptr);
  return function == nullptr ? 0 : static_cast<uintptr_t>(imageBase + function->BeginAddress);
}

// A return address belongs to the call before it: it may lie one past the function's end.
uintptr_t callerFunction(uintptr_t returnAddress) {
  return functionHolding(returnAddress - 1);
}

const uintptr_t kEntry = reinterpret_cast<uintptr_t>(&runAsEntry);

TEST(FaultTrap, X87DivisionByZeroIsSignalledAtTheFwaitWithTheEntryAsTheOneCaller) {
  runAsEntry(divideByZeroX87);

  ASSERT_TRUE(landed.reached);
  EXPECT_EQ(failure.number, kDivisionByZero);
  EXPECT_EQ(functionHolding(failure.address), addressOf(divideByZeroX87));
  EXPECT_EQ(*reinterpret_cast<const uint8_t*>(failure.address), 0x9B);  // fwait
  ASSERT_EQ(failure.callerCount, 1);
  EXPECT_EQ(callerFunction(failure.callers[0]), kEntry);
}

TEST(FaultTrap, X87InvalidOperationIs207) {
  runAsEntry(squareRootOfMinusOneX87);

  ASSERT_TRUE(landed.reached);
  EXPECT_EQ(failure.number, kInvalidOperation);
  EXPECT_EQ(functionHolding(failure.address), addressOf(squareRootOfMinusOneX87));
  EXPECT_EQ(failure.callerCount, 1);
}

TEST(FaultTrap, X87OverflowOfAStoreIntoADoubleIs205) {
  runAsEntry(storeTooLargeForADoubleX87);

  ASSERT_TRUE(landed.reached);
  EXPECT_EQ(failure.number, kOverflow);
  EXPECT_EQ(functionHolding(failure.address), addressOf(storeTooLargeForADoubleX87));
  EXPECT_EQ(failure.callerCount, 1);
}

TEST(FaultTrap, SseFaultsHaveTheSameNumbers) {
  const struct {
    void (*faulting)();
    uint16_t number;
  } cases[] = {
      {divideByZeroSse, kDivisionByZero},
      {zeroByZeroSse, kInvalidOperation},
      {overflowSse, kOverflow},
  };
  for (const auto& c : cases) {
    runAsEntry(c.faulting);

    ASSERT_TRUE(landed.reached) << c.number;
    EXPECT_EQ(failure.number, c.number);
    EXPECT_EQ(functionHolding(failure.address), addressOf(c.faulting)) << c.number;
    ASSERT_EQ(failure.callerCount, 1) << c.number;
    EXPECT_EQ(callerFunction(failure.callers[0]), kEntry) << c.number;
  }
}

TEST(FaultTrap, TheLandingFindsTheUnitReset) {
  runAsEntry(divideByZeroX87);

  ASSERT_TRUE(landed.reached);
  // Bit 6 of the control word is reserved; processors may read it as 1.
  EXPECT_EQ(landed.controlWord | 0x0040, X87::kControlWord | 0x0040);
  EXPECT_EQ(landed.statusWord, 0);    // no pending exception, top of stack 0
  EXPECT_EQ(landed.tagWord, 0xFFFF);  // every register empty
  EXPECT_EQ(landed.mxcsr, X87::kMxcsr);

  runAsEntry(divideByZeroSse);

  ASSERT_TRUE(landed.reached);
  EXPECT_EQ(landed.mxcsr, X87::kMxcsr);  // the division's flag is cleared
  EXPECT_EQ(landed.controlWord | 0x0040, X87::kControlWord | 0x0040);
}

TEST(FaultTrap, TheLandingStartsOnAStackAlignedAsAtAFunctionsEntry) {
  runAsEntry(divideByZeroX87);

  ASSERT_TRUE(landed.reached);
  EXPECT_TRUE(landed.stackAligned);
}

TEST(FaultTrap, CallersAreRecordedInnermostFirstOutToTheEntry) {
  runAsEntry(callsDivideByZero);

  ASSERT_TRUE(landed.reached);
  EXPECT_EQ(functionHolding(failure.address), addressOf(divideByZeroX87));
  ASSERT_EQ(failure.callerCount, 2);
  EXPECT_EQ(callerFunction(failure.callers[0]), addressOf(callsDivideByZero));
  EXPECT_EQ(callerFunction(failure.callers[1]), kEntry);
}

TEST(FaultTrap, TheWalkEndsAfterNineCallers) {
  recursionsLeft = 12;
  runAsEntry(recurseThenDivideByZero);

  ASSERT_TRUE(landed.reached);
  ASSERT_EQ(failure.callerCount, FailureRecord::kMaxCallers);
  for (int i = 0; i < failure.callerCount; ++i) {
    EXPECT_EQ(callerFunction(failure.callers[i]), addressOf(recurseThenDivideByZero)) << i;
  }
}

TEST(FaultTrap, CodeAddressesBecomeOffsetsInTheirModules) {
  const HMODULE program = GetModuleHandleW(nullptr);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  ASSERT_NE(ntdll, nullptr);
  const auto unwinder = reinterpret_cast<uintptr_t>(GetProcAddress(ntdll, "RtlVirtualUnwind"));
  ASSERT_NE(unwinder, 0u);
  int onTheStack = 0;

  FailureRecord record;
  record.address = kEntry;
  record.callers[0] = unwinder;
  record.callers[1] = reinterpret_cast<uintptr_t>(&onTheStack);
  record.callerCount = 2;
  Platform::resolveCodeAddresses(record);

  EXPECT_EQ(record.address, kEntry - reinterpret_cast<uintptr_t>(program));
  EXPECT_EQ(record.callers[0], unwinder - reinterpret_cast<uintptr_t>(ntdll));
  EXPECT_EQ(record.callers[1], reinterpret_cast<uintptr_t>(&onTheStack));  // in no module
}

// ---- Which exception is which failure ----

EXCEPTION_RECORD exceptionOf(DWORD code) {
  EXCEPTION_RECORD exception{};
  exception.ExceptionCode = code;
  return exception;
}

CONTEXT contextWithMxcsr(uint32_t mxcsr) {
  CONTEXT context{};
  context.MxCsr = mxcsr;
  return context;
}

TEST(FailureNumberOf, X87Exceptions) {
  const CONTEXT context = contextWithMxcsr(X87::kMxcsr);
  EXPECT_EQ(FaultTrap::failureNumberOf(exceptionOf(EXCEPTION_FLT_INVALID_OPERATION), context), 207);
  EXPECT_EQ(FaultTrap::failureNumberOf(exceptionOf(EXCEPTION_FLT_STACK_CHECK), context), 207);
  EXPECT_EQ(FaultTrap::failureNumberOf(exceptionOf(EXCEPTION_FLT_DIVIDE_BY_ZERO), context), 208);
  EXPECT_EQ(FaultTrap::failureNumberOf(exceptionOf(EXCEPTION_FLT_OVERFLOW), context), 205);
}

TEST(FailureNumberOf, SseExceptionsByTheUnmaskedFlagsOfMxcsr) {
  constexpr DWORD kMultipleTraps = 0xC00002B5;
  constexpr DWORD kMultipleFaults = 0xC00002B4;
  const struct {
    uint32_t flags;
    uint16_t number;
  } cases[] = {
      {0x01, 207},         // invalid operation
      {0x04, 208},         // division by zero
      {0x08, 205},         // overflow
      {0x08 | 0x20, 205},  // overflow, inexact (masked) as well
      {0x04 | 0x08, 208},  // division by zero before overflow
      {0x01 | 0x04, 207},  // invalid operation before everything
      {0x10 | 0x08, 205},  // underflow is masked: the overflow counts
  };
  for (const auto& c : cases) {
    const CONTEXT context = contextWithMxcsr(X87::kMxcsr | c.flags);
    EXPECT_EQ(FaultTrap::failureNumberOf(exceptionOf(kMultipleTraps), context), c.number)
        << "flags " << c.flags;
    EXPECT_EQ(FaultTrap::failureNumberOf(exceptionOf(kMultipleFaults), context), c.number)
        << "flags " << c.flags;
  }
}

TEST(FailureNumberOf, OtherExceptionsAreNoFailure) {
  const CONTEXT context = contextWithMxcsr(X87::kMxcsr | 0x04);
  for (const DWORD code : {DWORD{EXCEPTION_ACCESS_VIOLATION}, DWORD{EXCEPTION_BREAKPOINT},
                           DWORD{EXCEPTION_INT_DIVIDE_BY_ZERO}, DWORD{EXCEPTION_STACK_OVERFLOW},
                           DWORD{0x20474343} /* a C++ exception of g++ */}) {
    EXPECT_EQ(FaultTrap::failureNumberOf(exceptionOf(code), context), 0) << std::hex << code;
  }
}

}  // namespace
