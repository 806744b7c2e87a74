/*
 * Builds a 256-entry glyph table for each known code page at compile time, plus one shared by all
 * other pages, so that finding a byte's glyph at run time is a switch on the page and an array
 * index.
 */
#include "display/cell_glyph.h"

namespace CodePage {
namespace {

// The glyphs of the control bytes 0 to 31 as a Windows console draws them (byte 0 is blank).
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t kHouseGlyph = U'\u2302';  // byte 127

constexpr GlyphTable glyphsOf(uint32_t codePage) {
  GlyphTable glyphs{};
  // The counter is an int because a uint8_t would wrap to 0 before reaching 256.
  for (int byte = 0; byte < 256; ++byte) {
    char32_t glyph = toUnicode(codePage, static_cast<uint8_t>(byte), kUnknownGlyph);
    // These two lines come after the page's own mapping and override it, so bytes 0 to 31 and 127
    // look the same in every table.
    if (byte < 32) glyph = kControlGlyphs[static_cast<size_t>(byte)];
    if (byte == 0x7F) glyph = kHouseGlyph;
    glyphs[static_cast<size_t>(byte)] = glyph;
  }
  return glyphs;
}

constexpr GlyphTable k1251 = glyphsOf(kWindows1251);
constexpr GlyphTable k866 = glyphsOf(kCyrillicOem);
constexpr GlyphTable k437 = glyphsOf(kUnitedStatesOem);
constexpr GlyphTable k1252 = glyphsOf(kWindows1252);
constexpr GlyphTable kOther = glyphsOf(0);  // a page not known here, 65001 among them

}  // namespace

// The reference is to a constant table that lasts as long as the program, so a caller may keep it
// while the page stays the same.
const GlyphTable& cellGlyphs(uint32_t codePage) {
  switch (codePage) {
    case kWindows1251: return k1251;
    case kCyrillicOem: return k866;
    case kUnitedStatesOem: return k437;
    case kWindows1252: return k1252;
    default: return kOther;
  }
}

}  // namespace CodePage
