#pragma once

// The console's single-byte code pages: which character a byte stands for, and which
// Windows-1251 byte a character becomes. Known pages: 1251, 866, 437 and 1252 (the tables are in
// code_page_tables.h). Bytes below 0x80 are ASCII in every page, control bytes their own code
// points. Everything here can be worked out while the program is built.

#include <array>
#include <cstddef>
#include <cstdint>

#include "cells/code_page_tables.h"

namespace CodePage {

constexpr uint32_t kWindows1251 = 1251;
constexpr uint32_t kCyrillicOem = 866;
constexpr uint32_t kUnitedStatesOem = 437;
constexpr uint32_t kWindows1252 = 1252;

// The upper half of a known page; nullptr for any other page.
constexpr const std::array<char32_t, 128>* upperHalfOf(uint32_t codePage) {
  switch (codePage) {
    case kWindows1251: return &CodePageTables::kPage1251;
    case kCyrillicOem: return &CodePageTables::kPage866;
    case kUnitedStatesOem: return &CodePageTables::kPage437;
    case kWindows1252: return &CodePageTables::kPage1252;
    default: return nullptr;
  }
}

// The character `byte` stands for in `codePage`, or `none` for a byte above 0x7F of a page not
// known here or one its page leaves undefined. Each user says how it marks such a byte.
constexpr char32_t toUnicode(uint32_t codePage, uint8_t byte, char32_t none) {
  if (byte < 0x80) return byte;
  const std::array<char32_t, 128>* upperHalf = upperHalfOf(codePage);
  if (upperHalf == nullptr) return none;
  const char32_t character = (*upperHalf)[byte - 0x80];
  return character != 0 ? character : none;
}

namespace Detail {

// The Windows-1251 bytes of the upper half by character, in one table of 256 characters for each
// block of Unicode the page takes its characters from (the block's number is the character's
// bits above the lowest eight); 0 where the page has no byte. A character of the page in any
// other block would stop the build.
constexpr int reverseBlockOf(char32_t character) {
  switch (character >> 8) {
    case 0x00: return 0;  // Latin-1: the no-break space, ©, «, ° …
    case 0x04: return 1;  // Cyrillic
    case 0x20: return 2;  // punctuation: dashes, quotes, …, €
    case 0x21: return 3;  // letterlike symbols: №, ™
    default: return -1;
  }
}

inline constexpr auto kWindows1251Bytes = [] {
  std::array<std::array<uint8_t, 256>, 4> bytes{};
  for (std::size_t i = 0; i < CodePageTables::kPage1251.size(); ++i) {
    const char32_t character = CodePageTables::kPage1251[i];
    if (character == 0) continue;
    bytes.at(static_cast<std::size_t>(reverseBlockOf(character))).at(character & 0xFF) =
        static_cast<uint8_t>(0x80 + i);
  }
  return bytes;
}();

}  // namespace Detail

// The Windows-1251 byte of `character`, or 0 when the page has none. Characters below 0x80 are
// their own bytes. Looked up in a table, not searched: it is asked for every typed character.
constexpr uint8_t windows1251Byte(char32_t character) {
  if (character < 0x80) return static_cast<uint8_t>(character);
  const int block = Detail::reverseBlockOf(character);
  if (block < 0) return 0;
  return Detail::kWindows1251Bytes[static_cast<std::size_t>(block)][character & 0xFF];
}

}  // namespace CodePage
