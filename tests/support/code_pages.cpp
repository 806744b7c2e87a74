/*
 * Adapts CodePage and Utf8 for the tests, turning their failure results into exceptions;
 * windows1251 chains fromUtf8 and toWindows1251, so a throw from either ends the conversion
 * without a partial result.
 */
#include "support/code_pages.h"

#include <stdexcept>

#include "cells/code_page.h"
#include "cells/utf8.h"

namespace CodePages {

char32_t toUnicode(uint32_t codePage, uint8_t byte) {
  return CodePage::toUnicode(codePage, byte, kUnknownCharacter);
}

uint8_t toWindows1251(char32_t character) {
  const uint8_t byte = CodePage::windows1251Byte(character);
  // Zero is both the lookup's answer for a missing character and the real byte of U+0000, so only
  // a zero for another character is an error.
  if (byte == 0 && character != 0) throw std::invalid_argument("character outside Windows-1251");
  return byte;
}

std::string windows1251(std::string_view utf8) {
  std::string bytes;
  for (const char32_t character : fromUtf8(utf8)) {
    bytes.push_back(static_cast<char>(toWindows1251(character)));
  }
  return bytes;
}

std::u32string fromUtf8(std::string_view utf8) {
  std::u32string characters;
  Utf8::Decoder decoder;
  for (const char byte : utf8) {
    const Utf8::Decoder::Step step = decoder.feed(static_cast<uint8_t>(byte));
    if (step.status == Utf8::Decoder::Step::Status::Invalid) {
      throw std::invalid_argument("malformed UTF-8");
    }
    if (step.status == Utf8::Decoder::Step::Status::Character) characters.push_back(step.character);
  }
  // Input that stops partway through a sequence, such as a lone 0xD0, shows only once the bytes
  // run out.
  if (decoder.decoding()) throw std::invalid_argument("truncated UTF-8");
  return characters;
}

void appendUtf8(std::string& text, char32_t character) {
  Utf8::append(text, character);
}

}  // namespace CodePages
