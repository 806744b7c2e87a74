// The parts of the fault trap that are the same on every platform.

#include "platform/fault_trap_common.h"

#include "platform/fault_trap.h"

namespace FaultTrap {

FailureRecord* failureRecord = nullptr;
void (*landingRoutine)() = nullptr;
uintptr_t entryFrame = 0;

}  // namespace FaultTrap

void Platform::armFaultTrap(FailureRecord& record, void (*landing)(), const void* frame) {
  FaultTrap::failureRecord = &record;
  FaultTrap::landingRoutine = landing;
  FaultTrap::entryFrame = reinterpret_cast<uintptr_t>(frame);
  FaultTrap::installHandler();
}

void Platform::resolveCodeAddresses(FailureRecord& record) {
  record.address = FaultTrap::moduleOffset(record.address);
  for (int i = 0; i < record.callerCount; ++i) {
    record.callers[i] = FaultTrap::moduleOffset(record.callers[i]);
  }
}
