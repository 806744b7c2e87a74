#pragma once

// Text literals of the program are written in UTF-8 here and turned into Windows-1251 bytes at
// compile time, one byte per character. A character that Windows-1251 lacks stops the build.

#include <cstddef>
#include <string_view>

template <std::size_t Capacity>
struct Windows1251Text {
  char bytes[Capacity] = {};
  std::size_t length = 0;

  constexpr std::string_view view() const { return {bytes, length}; }
};

namespace Windows1251 {

// The byte of one Unicode character; only ASCII, the Russian alphabet and Ё/ё are needed.
consteval char byteOf(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c >= U'А' && c <= U'я') return static_cast<char>(0xC0 + (c - U'А'));
  if (c == U'Ё') return static_cast<char>(0xA8);
  if (c == U'ё') return static_cast<char>(0xB8);
  throw "character outside the program's Windows-1251 repertoire";
}

}  // namespace Windows1251

// windows1251(u8"Дано") gives the four bytes C4 E0 ED EE.
template <std::size_t N>
consteval Windows1251Text<N> windows1251(const char8_t (&utf8)[N]) {
  Windows1251Text<N> text;
  std::size_t i = 0;
  while (i + 1 < N) {  // the last element is the terminating NUL
    const unsigned lead = utf8[i];
    char32_t c;
    if (lead < 0x80) {
      c = lead;
      i += 1;
    } else if ((lead & 0xE0) == 0xC0) {
      c = ((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      i += 2;
    } else {
      throw "only one- and two-byte UTF-8 sequences occur in the program's texts";
    }
    text.bytes[text.length++] = Windows1251::byteOf(c);
  }
  return text;
}
