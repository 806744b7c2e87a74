#pragma once

// The console's code pages: what character a byte written into a cell stands for, and which
// Windows-1251 byte a typed character becomes.
//
// Known pages: 1251, 866, 437 and 1252, and 65001 taken byte by byte (a single byte is a UTF-8
// character only below 0x80). A byte above 0x7F of any other page, or one its page leaves
// undefined, shows as "?". Whatever the page, the control bytes 1 to 31 show as the glyphs a
// Windows console draws for them (☺ ☻ ♥ …), byte 0 as a space and byte 127 as ⌂: a cell holds a
// character, never a control function.

#include <cstdint>

namespace CodePage {

constexpr uint32_t kWindows1251 = 1251;
constexpr uint32_t kCyrillicOem = 866;
constexpr uint32_t kUnitedStatesOem = 437;
constexpr uint32_t kWindows1252 = 1252;

constexpr char32_t kUnknownGlyph = U'?';

// The character a cell shows for `byte` written in `codePage`.
char32_t cellGlyph(uint32_t codePage, uint8_t byte);

// The Windows-1251 byte of a typed character, or 0 when the page has none (a key without a
// character byte). Control characters map to their own bytes.
uint8_t windows1251Byte(char32_t character);

}  // namespace CodePage
