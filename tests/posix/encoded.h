#pragma once

// The bytes a terminal encoding sends for a character, appended to a string: what the tests
// compare with the system's converters and with what a terminal shows.

#include <string>

#include "encoding/terminal_encoding.h"

inline void appendEncoded(TerminalEncoding& encoding, char32_t character, std::string& out) {
  char scratch[TerminalEncoding::kScratchBytes];
  out += encoding.encode(character, scratch);
}
