#pragma once

// The console's single-byte code pages (single_byte_page.h): which character a byte stands for,
// and which Windows-1251 byte a character becomes. Known pages: 1251, 866, 437 and 1252 (the
// tables are in code_page_tables.h). Bytes below 0x80 are ASCII in every page, control bytes
// their own code points. Everything here can be worked out while the program is built.

#include <cstdint>

#include "cells/code_page_tables.h"
#include "cells/single_byte_page.h"

namespace CodePage {

constexpr uint32_t kWindows1251 = 1251;
constexpr uint32_t kCyrillicOem = 866;
constexpr uint32_t kUnitedStatesOem = 437;
constexpr uint32_t kWindows1252 = 1252;

// The known pages, each with its way back from a character to its byte.
inline constexpr SingleBytePage kPage1251{CodePageTables::kPage1251};
inline constexpr SingleBytePage kPage866{CodePageTables::kPage866};
inline constexpr SingleBytePage kPage437{CodePageTables::kPage437};
inline constexpr SingleBytePage kPage1252{CodePageTables::kPage1252};

// The character `byte` stands for in `codePage`, or `none` for a byte above 0x7F of a page not
// known here or one its page leaves undefined. Each user says how it marks such a byte.
constexpr char32_t toUnicode(uint32_t codePage, uint8_t byte, char32_t none) {
  if (byte < 0x80) return byte;
  char32_t character = 0;
  switch (codePage) {
    case kWindows1251: character = kPage1251.character(byte); break;
    case kCyrillicOem: character = kPage866.character(byte); break;
    case kUnitedStatesOem: character = kPage437.character(byte); break;
    case kWindows1252: character = kPage1252.character(byte); break;
    default: return none;
  }
  return character != 0 ? character : none;
}

// The Windows-1251 byte of `character`, or 0 when the page has none. Characters below 0x80 are
// their own bytes.
constexpr uint8_t windows1251Byte(char32_t character) {
  const int byte = kPage1251.byteOf(character);
  return byte < 0 ? 0 : static_cast<uint8_t>(byte);
}

}  // namespace CodePage
