#include "code_pages.h"

#include <iterator>
#include <stdexcept>

namespace {

// Each table gives the characters of the bytes 128 to 255, sixteen to a line.

constexpr char32_t kUndefined = CodePages::kUnknownCharacter;

constexpr char32_t kWindows1251[] = {
    U'\u0402',
    U'\u0403',
    U'\u201A',
    U'\u0453',
    U'\u201E',
    U'\u2026',
    U'\u2020',
    U'\u2021',
    U'\u20AC',
    U'\u2030',
    U'\u0409',
    U'\u2039',
    U'\u040A',
    U'\u040C',
    U'\u040B',
    U'\u040F',
    U'\u0452',
    U'\u2018',
    U'\u2019',
    U'\u201C',
    U'\u201D',
    U'\u2022',
    U'\u2013',
    U'\u2014',
    kUndefined,
    U'\u2122',
    U'\u0459',
    U'\u203A',
    U'\u045A',
    U'\u045C',
    U'\u045B',
    U'\u045F',
    U'\u00A0',
    U'\u040E',
    U'\u045E',
    U'\u0408',
    U'\u00A4',
    U'\u0490',
    U'\u00A6',
    U'\u00A7',
    U'\u0401',
    U'\u00A9',
    U'\u0404',
    U'\u00AB',
    U'\u00AC',
    U'\u00AD',
    U'\u00AE',
    U'\u0407',
    U'\u00B0',
    U'\u00B1',
    U'\u0406',
    U'\u0456',
    U'\u0491',
    U'\u00B5',
    U'\u00B6',
    U'\u00B7',
    U'\u0451',
    U'\u2116',
    U'\u0454',
    U'\u00BB',
    U'\u0458',
    U'\u0405',
    U'\u0455',
    U'\u0457',
    // 0xC0 to 0xFF: А to я in alphabetical order, without Ё and ё.
    U'А',
    U'Б',
    U'В',
    U'Г',
    U'Д',
    U'Е',
    U'Ж',
    U'З',
    U'И',
    U'Й',
    U'К',
    U'Л',
    U'М',
    U'Н',
    U'О',
    U'П',
    U'Р',
    U'С',
    U'Т',
    U'У',
    U'Ф',
    U'Х',
    U'Ц',
    U'Ч',
    U'Ш',
    U'Щ',
    U'Ъ',
    U'Ы',
    U'Ь',
    U'Э',
    U'Ю',
    U'Я',
    U'а',
    U'б',
    U'в',
    U'г',
    U'д',
    U'е',
    U'ж',
    U'з',
    U'и',
    U'й',
    U'к',
    U'л',
    U'м',
    U'н',
    U'о',
    U'п',
    U'р',
    U'с',
    U'т',
    U'у',
    U'ф',
    U'х',
    U'ц',
    U'ч',
    U'ш',
    U'щ',
    U'ъ',
    U'ы',
    U'ь',
    U'э',
    U'ю',
    U'я',
};

constexpr char32_t kCodePage866[] = {
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З',      U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О',
    U'П', U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц',      U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э',
    U'Ю', U'Я', U'а', U'б', U'в', U'г', U'д', U'е',      U'ж', U'з', U'и', U'й', U'к', U'л', U'м',
    U'н', U'о', U'п', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'р', U'с',      U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш',
    U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я', U'Ё',      U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў',
    U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0',
};

constexpr char32_t kCodePage437[] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

static_assert(std::size(kWindows1251) == 128 && std::size(kCodePage866) == 128 &&
              std::size(kCodePage437) == 128);

const char32_t* upperHalfOf(uint32_t codePage) {
  switch (codePage) {
    case 1251: return kWindows1251;
    case 866: return kCodePage866;
    case 437: return kCodePage437;
    default: return nullptr;
  }
}

}  // namespace

namespace CodePages {

char32_t toUnicode(uint32_t codePage, uint8_t byte) {
  if (byte < 0x80) return byte;
  const char32_t* upperHalf = upperHalfOf(codePage);
  return upperHalf == nullptr ? kUnknownCharacter : upperHalf[byte - 0x80];
}

uint8_t toWindows1251(char32_t character) {
  if (character < 0x80) return static_cast<uint8_t>(character);
  for (int i = 0; i < 128; ++i) {
    if (kWindows1251[i] == character && character != kUndefined) {
      return static_cast<uint8_t>(0x80 + i);
    }
  }
  throw std::invalid_argument("character outside Windows-1251");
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
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    int continuation = 0;
    char32_t character = lead;
    if (lead >= 0xF0) {
      continuation = 3;
      character = lead & 0x07;
    } else if (lead >= 0xE0) {
      continuation = 2;
      character = lead & 0x0F;
    } else if (lead >= 0xC0) {
      continuation = 1;
      character = lead & 0x1F;
    } else if (lead >= 0x80) {
      throw std::invalid_argument("malformed UTF-8");
    }
    if (i + continuation >= utf8.size()) throw std::invalid_argument("truncated UTF-8");
    for (int k = 1; k <= continuation; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) throw std::invalid_argument("malformed UTF-8");
      character = (character << 6) | (next & 0x3F);
    }
    characters.push_back(character);
    i += 1 + continuation;
  }
  return characters;
}

void appendUtf8(std::string& text, char32_t character) {
  const auto add = [&text](uint32_t byte) { text.push_back(static_cast<char>(byte)); };
  const auto c = static_cast<uint32_t>(character);
  if (c < 0x80) {
    add(c);
  } else if (c < 0x800) {
    add(0xC0 | (c >> 6));
    add(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    add(0xE0 | (c >> 12));
    add(0x80 | ((c >> 6) & 0x3F));
    add(0x80 | (c & 0x3F));
  } else {
    add(0xF0 | (c >> 18));
    add(0x80 | ((c >> 12) & 0x3F));
    add(0x80 | ((c >> 6) & 0x3F));
    add(0x80 | (c & 0x3F));
  }
}

}  // namespace CodePages
