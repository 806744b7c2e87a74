/*
 * Prints a trapped fault as text: each line is put together from short pieces and closed with
 * endWriteLine, and a record with no callers still gets the fault address line and the closing
 * empty line.
 */
#include "tabulation/failure_report.h"

#include <cstdint>
#include <string>

#include "format/value_formatter.h"

namespace {

// "$" and exactly eight upper-case hexadecimal digits. Code addresses are offsets within their
// module, so they fit.
std::string codeAddress(uintptr_t address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const uint32_t value = static_cast<uint32_t>(address);
  std::string text = "$00000000";
  // Fills from the right: i = 0 puts the lowest four bits in text[8], so 0x123A becomes $0000123A.
  for (int i = 0; i < 8; ++i) text[8 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return text;
}

}  // namespace

void writeFailureReport(const FailureRecord& failure, TextOutput& error) {
  error.put("Runtime error ");
  error.put(ValueFormatter::formatInteger(failure.number, 0));
  error.put(" at ");
  error.put(codeAddress(failure.address));
  error.endWriteLine();

  error.put("  ");
  error.put(codeAddress(failure.address));
  error.endWriteLine();

  for (int i = 0; i < failure.callerCount; ++i) {
    error.put("  ");
    error.put(codeAddress(failure.callers[i]));
    error.endWriteLine();
  }

  error.endWriteLine();
}
