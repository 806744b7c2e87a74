#include "cell_glyph.h"

#include <array>

namespace {

// The glyphs of the control bytes 0 to 31 as a Windows console draws them (byte 0 is blank).
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t kHouseGlyph = U'\u2302';  // byte 127

}  // namespace

char32_t CodePage::cellGlyph(uint32_t codePage, uint8_t byte) {
  if (byte < kControlGlyphs.size()) return kControlGlyphs[byte];
  if (byte == 0x7F) return kHouseGlyph;
  return toUnicode(codePage, byte, kUnknownGlyph);
}
