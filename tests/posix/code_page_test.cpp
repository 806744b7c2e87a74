/*
 * Checks the code page tables from several sides: sample glyphs written out by hand, the system's
 * iconv, and the table that turns a character back into its Windows-1251 byte. The hand-written
 * rows cover what iconv cannot confirm, such as the pictures shown for control bytes and the "?"
 * for a page that is not known. The upper half of four pages is then compared with iconv byte by
 * byte. The reverse table is checked by a round trip through the forward one, and by samples that
 * include characters 1251 lacks.
 */
#include "display/cell_glyph.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <cstdio>
#include <string>

#include <cstdint>
#include <string>
#include <utility>

#include "posix/system_converter.h"

namespace {

// A glyph of U'?' is the expected answer for a byte its page leaves undefined, and for a high byte
// of an unknown page.
struct GlyphCase {
  uint32_t codePage;
  uint8_t byte;
  char32_t glyph;
};

class CellGlyph : public testing::TestWithParam<GlyphCase> {};

TEST_P(CellGlyph, IsTheCharacterTheByteStandsForInItsPage) {
  const GlyphCase& c = GetParam();
  // Both sides are compared as integers, so a failure prints code points as numbers.
  EXPECT_EQ(static_cast<uint32_t>(CodePage::cellGlyphs(c.codePage)[c.byte]),
            static_cast<uint32_t>(c.glyph))
      << "page " << c.codePage << ", byte " << int{c.byte};
}

// "U_0414", as Unicode writes U+0414.
std::string codePointName(char32_t character) {
  // Four digits are a minimum, not a limit: U+1F600 becomes "U_1F600". Even eight digits fit, with
  // the prefix and the final zero taking 11 of the 16 bytes.
  char name[16];
  std::snprintf(name, sizeof name, "U_%04X", static_cast<unsigned>(character));
  return name;
}

// "page_1251_byte_C4".
std::string glyphCaseName(const testing::TestParamInfo<GlyphCase>& info) {
  char name[32];
  std::snprintf(name, sizeof name, "page_%u_byte_%02X", static_cast<unsigned>(info.param.codePage),
                static_cast<unsigned>(info.param.byte));
  return name;
}

// Test names are built from page and byte, and googletest needs them unique, so a pair may be
// listed only once.
INSTANTIATE_TEST_SUITE_P(
    Pages, CellGlyph,
    testing::Values(
        // The program's text: Windows-1251.
        GlyphCase{1251, 0xC4, U'Д'}, GlyphCase{1251, 0xE0, U'а'}, GlyphCase{1251, 0xFF, U'я'},
        GlyphCase{1251, 0xA8, U'Ё'}, GlyphCase{1251, 0xB9, U'№'}, GlyphCase{1251, 0x88, U'€'},
        GlyphCase{1251, 0x98, U'?'},  // undefined in 1251
        // The same letters in the console's own page.
        GlyphCase{866, 0x84, U'Д'}, GlyphCase{866, 0xA0, U'а'}, GlyphCase{866, 0xC4, U'─'},
        GlyphCase{866, 0xF0, U'Ё'}, GlyphCase{437, 0x80, U'Ç'}, GlyphCase{437, 0xDB, U'█'},
        GlyphCase{437, 0xE1, U'ß'}, GlyphCase{1252, 0x80, U'€'}, GlyphCase{1252, 0xE4, U'ä'},
        GlyphCase{1252, 0x81, U'?'},  // undefined in 1252
        // UTF-8 taken one byte at a time: a byte is a character only below 0x80.
        GlyphCase{65001, 'A', U'A'}, GlyphCase{65001, 0xD0, U'?'},
        // A page the host does not know.
        GlyphCase{28595, 'z', U'z'}, GlyphCase{28595, 0xC4, U'?'},
        // Control bytes are glyphs in every page.
        GlyphCase{1251, 0, U' '}, GlyphCase{1251, 1, U'☺'}, GlyphCase{1251, 3, U'♥'},
        GlyphCase{866, 7, U'•'}, GlyphCase{437, 8, U'◘'}, GlyphCase{1251, 9, U'○'},
        GlyphCase{1251, 10, U'◙'}, GlyphCase{1251, 13, U'♪'}, GlyphCase{65001, 25, U'↓'},
        GlyphCase{1251, 27, U'←'}, GlyphCase{1251, 31, U'▼'}, GlyphCase{1251, 127, U'⌂'},
        GlyphCase{1251, ' ', U' '}, GlyphCase{866, '~', U'~'}),
    glyphCaseName);

// The tables against the system's own converters, byte by byte: the same character, or "?"
// where the system knows none either.
TEST(CodePageTables, AgreeWithTheSystemConverters) {
  const std::pair<uint32_t, const char*> pages[] = {
      {1251, "CP1251"}, {866, "CP866"}, {437, "CP437"}, {1252, "CP1252"}};
  for (const auto& entry : pages) TABULATE_SKIP_WITHOUT_SYSTEM_CONVERTER(entry.second);
  for (const auto& [page, name] : pages) {
    iconv_t converter = iconv_open("UTF-32LE", name);
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << name;
    // Starts at 0x80 because the tables hold pictures for control bytes, where iconv gives the
    // control character: byte 1 is U+263A here but U+0001 there.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      char in[1] = {static_cast<char>(byte)};
      unsigned char out[4] = {};
      char* inPointer = in;
      size_t inLeft = 1;
      char* outPointer = reinterpret_cast<char*>(out);
      size_t outLeft = 4;
      // Returns the converter to its initial state, so a byte that failed leaves nothing behind
      // for the next.
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
      const bool known = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == 0;
      // Joins the little-endian bytes: 0xC4 in CP1251 gives 14 04 00 00, hence 0x0414. The top
      // byte is widened first, so its shift is done unsigned.
      const char32_t expected =
          known ? (out[0] | out[1] << 8 | out[2] << 16 | char32_t{out[3]} << 24) : U'?';
      EXPECT_EQ(static_cast<uint32_t>(CodePage::cellGlyphs(page)[static_cast<uint8_t>(byte)]),
                static_cast<uint32_t>(expected))
          << name << " byte " << byte;
    }
    iconv_close(converter);
  }
}

// The reverse lookup, a table of its own, against the page's table: every byte the page defines
// is the byte of its character.
TEST(CodePageTables, EveryWindows1251CharacterGivesItsByteBack) {
  // Byte 0 is left out because 0 is also the reverse lookup's answer for no byte.
  for (int byte = 1; byte <= 0xFF; ++byte) {
    const char32_t character = CodePage::toUnicode(1251, static_cast<uint8_t>(byte), 0);
    if (character == 0) continue;  // undefined in 1251
    EXPECT_EQ(int{CodePage::windows1251Byte(character)}, byte)
        << "U+" << std::hex << static_cast<uint32_t>(character);
  }
}

// A byte of 0 means that Windows-1251 has no such character.
struct TypedCase {
  char32_t character;
  uint8_t byte;
};

class Windows1251Byte : public testing::TestWithParam<TypedCase> {};

TEST_P(Windows1251Byte, IsTheBytePageGivesTheCharacterOrNone) {
  EXPECT_EQ(int{CodePage::windows1251Byte(GetParam().character)}, int{GetParam().byte});
}

INSTANTIATE_TEST_SUITE_P(Characters, Windows1251Byte,
                         testing::Values(TypedCase{U'A', 0x41}, TypedCase{U'~', 0x7E},
                                         TypedCase{U'Д', 0xC4}, TypedCase{U'я', 0xFF},
                                         TypedCase{U'Ё', 0xA8}, TypedCase{U'ё', 0xB8},
                                         TypedCase{U'№', 0xB9}, TypedCase{U'€', 0x88},
                                         TypedCase{U'\u00A0', 0xA0}, TypedCase{U'ä', 0},
                                         TypedCase{U'☺', 0}, TypedCase{U'\U0001F600', 0}),
                         [](const testing::TestParamInfo<TypedCase>& info) {
                           return codePointName(info.param.character);
                         });

}  // namespace
