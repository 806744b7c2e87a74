#pragma once

// The single-byte encodings of a terminal that the host converts by tables of its own: ASCII
// (the C locale's), the Cyrillic ones (KOI8-R, KOI8-U, ISO-8859-5, CP866, CP1251) and the
// Western ones the console's code pages already have (ISO-8859-1, CP1252, CP437). Each is ASCII
// below 0x80, with a table of 128 characters above.
//
// They need nothing of the C library: a statically linked program's iconv loads its
// converters from the system at run time, and only from the very C library it was built with.
// Encodings not here (multibyte ones, stateful ones, other scripts) still go through iconv.

#include <array>
#include <cstdint>
#include <string_view>

class SingleByteEncoding {
 public:
  // The characters of the bytes 0x80 to 0xFF; 0 marks a byte that is no character.
  using UpperHalf = std::array<char32_t, 128>;

  constexpr explicit SingleByteEncoding(const UpperHalf& upperHalf);

  // The encoding a codeset name stands for, or nullptr when it is none of these. Case, '-', '_'
  // and '.' do not count: "KOI8-R", "koi8r" and "ANSI_X3.4-1968" are all known.
  static const SingleByteEncoding* named(std::string_view codeset);

  // The character of `byte`, or 0 when it is none.
  constexpr char32_t character(uint8_t byte) const {
    return byte < 0x80 ? byte : upperHalf_[byte - 0x80];
  }
  // The byte of `character`, or -1 when the encoding lacks it. Searched in the characters
  // sorted while the program is built.
  constexpr int byteOf(char32_t character) const;

 private:
  struct ByteOf {
    char32_t character;
    uint8_t byte;
  };

  UpperHalf upperHalf_;
  std::array<ByteOf, 128> byCharacter_{};  // the upper half's characters in order, then unused
  int characters_ = 0;                     // how many of byCharacter_ are in use
};

constexpr SingleByteEncoding::SingleByteEncoding(const UpperHalf& upperHalf)
    : upperHalf_(upperHalf) {
  for (int i = 0; i < 128; ++i) {
    const char32_t character = upperHalf[static_cast<size_t>(i)];
    if (character == 0) continue;
    // Insertion into the sorted part: 128 characters, once, while the program is built.
    int at = characters_++;
    while (at > 0 && byCharacter_[static_cast<size_t>(at - 1)].character > character) {
      byCharacter_[static_cast<size_t>(at)] = byCharacter_[static_cast<size_t>(at - 1)];
      --at;
    }
    byCharacter_[static_cast<size_t>(at)] = {character, static_cast<uint8_t>(0x80 + i)};
  }
}

constexpr int SingleByteEncoding::byteOf(char32_t character) const {
  if (character < 0x80) return static_cast<int>(character);
  int low = 0;
  int high = characters_;
  while (low < high) {
    const int middle = (low + high) / 2;
    const ByteOf& entry = byCharacter_[static_cast<size_t>(middle)];
    if (entry.character == character) return entry.byte;
    if (entry.character < character) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return -1;
}
