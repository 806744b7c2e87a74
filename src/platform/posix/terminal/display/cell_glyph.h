#pragma once

// What a cell of the terminal host's console shows for a byte written into it: the character
// the byte stands for in the output code page (cells/code_page.h), and 65001 taken byte by byte
// (a single byte is a UTF-8 character only below 0x80). A byte above 0x7F of any other page, or
// one its page leaves undefined, shows as "?". Whatever the page, the control bytes 1 to 31 show
// as the glyphs a Windows console draws for them (☺ ☻ ♥ …), byte 0 as a space and byte 127 as ⌂:
// a cell holds a character, never a control function.

#include <array>
#include <cstdint>

#include "cells/code_page.h"

namespace CodePage {

constexpr char32_t kUnknownGlyph = U'?';

// Every byte's glyph in one page, made while the program is built.
using GlyphTable = std::array<char32_t, 256>;

// The glyphs of the bytes written in `codePage`.
const GlyphTable& cellGlyphs(uint32_t codePage);

}  // namespace CodePage
