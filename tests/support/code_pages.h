#pragma once

// The code pages as the in-memory console and the tests use them (cells/code_page.h): a byte
// the console's page does not define shows as U+FFFD, and a character a test writes in
// Windows-1251 must be there. Bytes 0 to 127 are themselves in every page; control bytes stay
// their own code points.

#include <cstdint>
#include <string>
#include <string_view>

namespace CodePages {

// Stands for a byte of a code page the console does not know, or one its page leaves undefined.
constexpr char32_t kUnknownCharacter = U'\uFFFD';

// The Unicode character that `byte` denotes in `codePage`.
char32_t toUnicode(uint32_t codePage, uint8_t byte);

// The Windows-1251 byte of `character`; throws std::invalid_argument when the page lacks it.
uint8_t toWindows1251(char32_t character);

// The Windows-1251 bytes of a UTF-8 text: windows1251("Дано") is "\xC4\xE0\xED\xEE".
std::string windows1251(std::string_view utf8);

// The characters of a UTF-8 text; throws std::invalid_argument for a malformed sequence.
std::u32string fromUtf8(std::string_view utf8);

void appendUtf8(std::string& text, char32_t character);

}  // namespace CodePages
