// The program's entry: prepares the floating-point unit and the standard streams, opens the
// console device, runs the tabulation once and shuts down in a fixed order. A trapped
// arithmetic fault stops the run; the report goes to standard error and the failure number
// becomes the exit status.

#include "console/console_device.h"
#include "platform/fault_trap.h"
#include "platform/process.h"
#include "tabulation/failure_report.h"
#include "tabulation/standard_io.h"
#include "tabulation/tabulation_run.h"

namespace {

FailureRecord failure;

// Shut-down: the report (after a failure), the flush of the output streams (console output
// first), the device's close, the end of the process.
[[noreturn]] void shutDown(int status) {
  if (failure.number != 0) {
    Platform::resolveCodeAddresses(failure);
    writeFailureReport(failure, standardError);
  }
  standardOutput.flush();
  standardError.flush();
  console->close();
  Platform::closeConsoleHost();
  Platform::exitProcess(status);
}

// Where the run resumes after a fault, with the floating-point unit already reset.
[[noreturn]] void afterFault() {
  shutDown(failure.number);
}

}  // namespace

int main() {
  Platform::armFaultTrap(failure, afterFault, __builtin_frame_address(0));
  Platform::resetFloatingPointUnit();

  standardError.bind(Platform::standardError());
  static ConsoleDevice device(Platform::consoleHost());
  console = &device;
  device.open(standardOutput, standardInput);

  TabulationRun();

  shutDown(0);
}
