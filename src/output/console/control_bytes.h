#pragma once

// The bytes the program reads and writes by name, and the classes of byte it tells apart: the
// one vocabulary of the console device, the key decoders and the terminal's renderer.

#include <cstdint>

inline constexpr uint8_t kBell = 0x07;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kCarriageReturn = 0x0D;
inline constexpr uint8_t kCancel = 0x18;      // CAN: aborts a control sequence or string
inline constexpr uint8_t kSubstitute = 0x1A;  // SUB: the same
inline constexpr uint8_t kEscape = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kDelete = 0x7F;

// The characters from the space to the tilde, and their bytes: the same in every encoding read.
constexpr bool isPrintableAscii(char32_t character) {
  return character - kSpace < char32_t{kDelete - kSpace};  // one comparison: unsigned
}
constexpr bool isPrintableAscii(uint8_t byte) {
  return isPrintableAscii(char32_t{byte});
}

// A byte that ends a control sequence (ECMA-48's final bytes).
constexpr bool isFinalByte(uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
