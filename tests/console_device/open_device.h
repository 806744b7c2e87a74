#pragma once

// A console device opened on an in-memory console, with the two standard streams it binds.

#include <ostream>
#include <string>
#include <string_view>

#include "console/console_device.h"
#include "console/text_stream.h"
#include "support/memory_console_host.h"

struct OpenDevice {
  explicit OpenDevice(const MemoryConsoleSetup& setup) : host(setup), device(host) {
    device.open(standardOutput, standardInput);
  }

  void write(std::string_view bytes) {
    device.writeText(bytes.data(), static_cast<int>(bytes.size()));
  }
  // The line buffer's bytes, lineLength of them.
  std::string line() const {
    const ConsoleDevice::StateView state = device.state();
    return std::string(reinterpret_cast<const char*>(state.lineBuffer.data()),
                       static_cast<size_t>(state.lineLength));
  }

  MemoryConsoleHost host;
  TextOutput standardOutput;
  TextInput standardInput;
  ConsoleDevice device;
};

// Positions compare as a pair in the tests.
inline bool operator==(const CellPosition& a, const CellPosition& b) {
  return a.column == b.column && a.row == b.row;
}
inline std::ostream& operator<<(std::ostream& out, const CellPosition& cell) {
  return out << "(" << cell.column << ", " << cell.row << ")";
}
