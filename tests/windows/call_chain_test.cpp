// The walk of the call chain on its own: where it stops when the registers it starts from do
// not describe a sound chain. Reading the chain never crashes the program.

#include <gtest/gtest.h>

#include <cstdint>

#include "win32/call_chain.h"

namespace {

// A context of this function, after its prologue: its unwind data say that its frame is found
// through rbp.
[[gnu::noinline]] CONTEXT capturedContext() {
  CONTEXT context{};
  RtlCaptureContext(&context);
  asm volatile("" ::: "memory");
  return context;
}

[[gnu::noinline]] void walkFromHere(uintptr_t entryFrame, FailureRecord& record) {
  CONTEXT context{};
  RtlCaptureContext(&context);
  CallChain::walk(context, entryFrame, record);
  asm volatile("" ::: "memory");
}

[[gnu::noinline]] void callsWalkFromHere(uintptr_t entryFrame, FailureRecord& record) {
  walkFromHere(entryFrame, record);
  asm volatile("" ::: "memory");
}

uintptr_t callerFunction(uintptr_t returnAddress) {
  DWORD64 imageBase = 0;
  const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(returnAddress - 1, &imageBase, nullptr);
  return function == nullptr ? 0 : static_cast<uintptr_t>(imageBase + function->BeginAddress);
}

class CallChainTest : public ::testing::Test {
 protected:
  void SetUp() override { CallChain::armReadGuard(); }
  FailureRecord record;
};

TEST_F(CallChainTest, TheStackBoundsHoldTheCurrentFrame) {
  const CallChain::StackBounds stack = CallChain::currentStackBounds();
  const int local = 0;

  EXPECT_LT(stack.low, stack.high);
  EXPECT_TRUE(stack.contains(reinterpret_cast<uintptr_t>(&local)));
  EXPECT_FALSE(stack.contains(stack.high));
}

// This test's function plays the entry: the walk records the two callers inside it and stops.
TEST_F(CallChainTest, TheWalkStopsAtTheFrameThatHoldsTheEntrysFrame) {
  callsWalkFromHere(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), record);

  ASSERT_EQ(record.callerCount, 2);
  EXPECT_EQ(callerFunction(record.callers[0]), reinterpret_cast<uintptr_t>(&callsWalkFromHere));
  EXPECT_NE(callerFunction(record.callers[1]), 0u);  // this test's body
}

TEST_F(CallChainTest, AFramePointerOffTheStackEndsTheWalkWithoutACrash) {
  CONTEXT context = capturedContext();
  context.Rbp = 0x10;  // unmapped: the unwinder's read of the frame faults

  CallChain::walk(context, UINTPTR_MAX, record);

  EXPECT_EQ(record.callerCount, 0);
  CONTEXT again = capturedContext();  // the thread goes on as before
  CallChain::walk(again, UINTPTR_MAX, record);
  EXPECT_GT(record.callerCount, 0);
}

TEST_F(CallChainTest, AStackPointerOutsideTheStackEndsTheWalk) {
  const CallChain::StackBounds stack = CallChain::currentStackBounds();
  for (const uintptr_t outside : {stack.high, stack.high + 0x1000, stack.low - 0x10}) {
    CONTEXT context = capturedContext();
    context.Rsp = outside;
    FailureRecord fresh;
    CallChain::walk(context, UINTPTR_MAX, fresh);
    EXPECT_EQ(fresh.callerCount, 0) << std::hex << outside;
  }
}

TEST_F(CallChainTest, AnEntryFrameBelowTheFaultRecordsNothing) {
  CONTEXT context = capturedContext();
  CallChain::walk(context, context.Rsp - 0x100, record);

  EXPECT_EQ(record.callerCount, 0);
}

}  // namespace
