#pragma once

// The C library's converters for the 8-bit codesets live in loadable modules (glibc's gconv
// modules, e.g. KOI8-R.so). A build for another processor runs its tests under the emulator with
// the cross compiler's sysroot, which has the library but none of those modules: iconv_open fails
// there for every such codeset. Two kinds of test have then nothing to run on, and start with a
// macro that skips them, with the missing module's name, in exactly that case:
// - a test that needs the system's converter (one against it, or of the terminal's encoding in
//   a codeset only iconv converts): TABULATE_SKIP_WITHOUT_SYSTEM_CONVERTER(codeset);
// - a test of the terminal's encoding in a codeset that the encoding converts through iconv:
//   TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER(codeset), which skips only while the encoding
//   cannot show a Cyrillic letter the codeset has (a codeset it converts itself runs).
// A native build never skips: a missing converter is a failure there.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "encoding/terminal_encoding.h"
#include "posix/encoded.h"

namespace SystemConverter {

// The module glibc loads for `codeset`, for the 8-bit codesets the terminal converts itself too;
// nullptr for any other.
inline const char* moduleOf(const char* codeset) {
  static constexpr const char* kModules[][2] = {
      {"KOI8-R", "KOI8-R.so"}, {"CP866", "IBM866.so"},  {"ISO-8859-5", "ISO8859-5.so"},
      {"CP1251", "CP1251.so"}, {"CP1252", "CP1252.so"}, {"CP437", "IBM437.so"},
  };
  for (const auto& [name, module] : kModules) {
    if (std::strcmp(name, codeset) == 0) return module;
  }
  return nullptr;
}

// Why a test that needs the converter for `codeset` cannot run here, or "" when it can.
inline std::string whyMissing(const char* codeset) {
#if TABULATE_TESTS_CROSS_COMPILED
  const char* module = moduleOf(codeset);
  const iconv_t converter = iconv_open("UTF-32LE", codeset);
  if (converter != reinterpret_cast<iconv_t>(-1)) {
    iconv_close(converter);
    return "";
  }
  return std::string("no converter for ") + codeset + ": the gconv module " +
         (module != nullptr ? module : "of that codeset") +
         " is missing from the cross compiler's sysroot";
#else
  (void)codeset;
  return "";
#endif
}

// The same for a test of TerminalEncoding in `codeset`, an 8-bit codeset whose letters include
// Д: it runs wherever the encoding shows Д, by its own table or by iconv.
inline std::string whyTerminalCannotConvert(const char* codeset) {
  if (moduleOf(codeset) == nullptr) return "";
  std::string why = whyMissing(codeset);
  if (why.empty()) return why;
  TerminalEncoding encoding(codeset);
  std::string shown;
  appendEncoded(encoding, U'Д', shown);
  return shown == "?" ? why : "";
}

}  // namespace SystemConverter

#define TABULATE_SKIP_WITHOUT_SYSTEM_CONVERTER(codeset)                           \
  if (const std::string why = SystemConverter::whyMissing(codeset); !why.empty()) \
  GTEST_SKIP() << why

#define TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER(codeset)                                       \
  if (const std::string why = SystemConverter::whyTerminalCannotConvert(codeset); !why.empty()) \
  GTEST_SKIP() << why
