// Process services of a Unix system: the terminal as the console, file descriptor 2 as the
// standard error handle, _exit as the end of the process.

#include <unistd.h>

#include "platform/process.h"
#include "session/write_all.h"
#include "terminal/terminal_host.h"
#if defined(__x86_64__)
#include "platform/x87_environment.h"
#endif

namespace {

TerminalHost* terminalHost = nullptr;

// Standard error without a buffer of its own: the stream above it already collects a line.
// The terminal is shown what the program drew before anything else goes to it, so that the
// failure report comes after the screen it follows.
class StandardErrorHandle final : public TextSink {
 public:
  bool write(const char* bytes, int count) override {
    if (terminalHost != nullptr) terminalHost->flush();
    return count <= 0 || WriteAll::write(STDERR_FILENO, bytes, static_cast<size_t>(count)) ==
                             WriteAll::Outcome::Written;
  }
};

}  // namespace

#if defined(__x86_64__)  // elsewhere soft_fault.cpp resets the units with its trap
void Platform::resetFloatingPointUnit() {
  X87::resetEnvironment();
}
#endif

ConsoleHost& Platform::consoleHost() {
  static TerminalHost host;
  terminalHost = &host;
  return host;
}

void Platform::closeConsoleHost() {
  if (terminalHost != nullptr) terminalHost->close();
}

TextSink& Platform::standardError() {
  static StandardErrorHandle handle;
  return handle;
}

void Platform::exitProcess(int status) {
  _exit(status);
}
