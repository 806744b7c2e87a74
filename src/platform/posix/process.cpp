// Process services of a Unix system: the terminal as the console, file descriptor 2 as the
// standard error handle, _exit as the end of the process.

#include <unistd.h>

#include <optional>

#include "platform/process.h"
#include "session/write_all.h"
#include "terminal/terminal_host.h"
#if defined(__x86_64__)
#include "platform/x87_environment.h"
#endif

namespace {

// The process's console host, made by the first consoleHost() and closed at shut-down. It is the
// one piece of state of the process services, kept here on purpose: the entry reaches the
// platform only through the functions of platform/process.h, and standard error, made before
// the host, must show the terminal what was drawn before it writes.
std::optional<TerminalHost> terminalHost;

// Standard error without a buffer of its own: the stream above it already collects a line.
// The terminal is shown what the program drew before anything else goes to it, so that the
// failure report comes after the screen it follows.
class StandardErrorHandle final : public TextSink {
 public:
  bool write(const char* bytes, int count) override {
    if (terminalHost) terminalHost->flush();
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
  if (!terminalHost) terminalHost.emplace();
  return *terminalHost;
}

void Platform::closeConsoleHost() {
  if (terminalHost) terminalHost->close();
}

TextSink& Platform::standardError() {
  static StandardErrorHandle handle;
  return handle;
}

void Platform::exitProcess(int status) {
  _exit(status);
}
