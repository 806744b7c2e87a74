#pragma once

// Text literals of the program are written in UTF-8 here and turned into Windows-1251 bytes at
// compile time, one byte per character. A character that Windows-1251 lacks, or a text that is
// no UTF-8, stops the build.

#include <cstddef>
#include <string_view>

#include "cells/code_page.h"
#include "cells/utf8.h"

template <std::size_t Capacity>
struct Windows1251Text {
  char bytes[Capacity] = {};
  std::size_t length = 0;

  constexpr std::string_view view() const { return {bytes, length}; }
};

// windows1251(u8"Дано") gives the four bytes C4 E0 ED EE.
template <std::size_t N>
consteval Windows1251Text<N> windows1251(const char8_t (&utf8)[N]) {
  Windows1251Text<N> text;
  Utf8::Decoder decoder;
  for (std::size_t i = 0; i + 1 < N; ++i) {  // the last element is the terminating NUL
    const Utf8::Decoder::Step step = decoder.feed(static_cast<uint8_t>(utf8[i]));
    if (step.status == Utf8::Decoder::Step::Status::Invalid) throw "the text is no UTF-8";
    if (step.status != Utf8::Decoder::Step::Status::Character) continue;
    const uint8_t byte = CodePage::windows1251Byte(step.character);
    if (byte == 0 && step.character != 0) throw "character outside Windows-1251";
    text.bytes[text.length++] = static_cast<char>(byte);
  }
  if (decoder.decoding()) throw "the text ends inside a UTF-8 character";
  return text;
}
