// Process services of Windows: the console of kernel32 as the console host, the standard error
// handle for the failure report, ExitProcess as the end of the process.

#include "platform/process.h"
#include "platform/x87_environment.h"
#include "win32/win32_console_host.h"
#include "win32/windows_api.h"

namespace {

// Standard error without a buffer of its own: the stream above it already collects a line.
// The handle is asked for at every write, so the report goes wherever standard error points.
class StandardErrorHandle final : public TextSink {
 public:
  bool write(const char* bytes, int count) override {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    while (count > 0) {
      DWORD written = 0;
      if (!WriteFile(handle, bytes, static_cast<DWORD>(count), &written, nullptr) || written == 0) {
        return false;
      }
      bytes += written;
      count -= static_cast<int>(written);
    }
    return true;
  }
};

}  // namespace

void Platform::resetFloatingPointUnit() {
  X87::resetEnvironment();
}

ConsoleHost& Platform::consoleHost() {
  static Win32ConsoleHost host;
  return host;
}

// The console keeps nothing of the host's: what the device changed, it puts back itself.
void Platform::closeConsoleHost() {}

TextSink& Platform::standardError() {
  static StandardErrorHandle handle;
  return handle;
}

void Platform::exitProcess(int status) {
  ExitProcess(static_cast<UINT>(status));
}
