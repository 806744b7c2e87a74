#include "keys/keyboard_layout.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "console/console_host.h"

namespace {

using KeyboardLayout::Key;

// A key of the typing area by its label on a US keyboard, with its virtual key (the OEM keys by
// their US names) and scan code.
struct KeyCap {
  char label;
  uint16_t virtualKey;
  uint16_t scanCode;
};

constexpr KeyCap kTypingArea[] = {
    {'1', '1', 0x02},   {'2', '2', 0x03},   {'3', '3', 0x04},
    {'4', '4', 0x05},   {'5', '5', 0x06},   {'6', '6', 0x07},
    {'7', '7', 0x08},   {'8', '8', 0x09},   {'9', '9', 0x0A},
    {'0', '0', 0x0B},   {'-', 0xBD, 0x0C},  {'=', 0xBB, 0x0D},
    {'Q', 'Q', 0x10},   {'W', 'W', 0x11},   {'E', 'E', 0x12},
    {'R', 'R', 0x13},   {'T', 'T', 0x14},   {'Y', 'Y', 0x15},
    {'U', 'U', 0x16},   {'I', 'I', 0x17},   {'O', 'O', 0x18},
    {'P', 'P', 0x19},   {'[', 0xDB, 0x1A},  {']', 0xDD, 0x1B},
    {'A', 'A', 0x1E},   {'S', 'S', 0x1F},   {'D', 'D', 0x20},
    {'F', 'F', 0x21},   {'G', 'G', 0x22},   {'H', 'H', 0x23},
    {'J', 'J', 0x24},   {'K', 'K', 0x25},   {'L', 'L', 0x26},
    {';', 0xBA, 0x27},  {'\'', 0xDE, 0x28}, {'`', 0xC0, 0x29},
    {'\\', 0xDC, 0x2B}, {'Z', 'Z', 0x2C},   {'X', 'X', 0x2D},
    {'C', 'C', 0x2E},   {'V', 'V', 0x2F},   {'B', 'B', 0x30},
    {'N', 'N', 0x31},   {'M', 'M', 0x32},   {',', 0xBC, 0x33},
    {'.', 0xBE, 0x34},  {'/', 0xBF, 0x35},  {' ', VirtualKey::kSpace, ScanCode::kSpace},
};

// The US layout's shifted characters, each above the unshifted label of its key.
constexpr std::string_view kUsUnshifted = "`1234567890-=[]\\;',./";
constexpr std::string_view kUsShifted = "~!@#$%^&*()_+{}|:\"<>?";

// The Russian layout: each Cyrillic letter, small and capital, on the key with the US label
// below it.
constexpr std::u32string_view kRussianSmall = U"йцукенгшщзхъфывапролджэячсмитьбюё";
constexpr std::u32string_view kRussianCapital = U"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
constexpr std::string_view kRussianLabels = "QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`";

// The keys by their labels.
constexpr std::array<Key, 0x80> kLabelledKeys = [] {
  std::array<Key, 0x80> keys{};
  for (const KeyCap& cap : kTypingArea) {
    keys[static_cast<size_t>(cap.label)] = {cap.virtualKey, cap.scanCode, false};
  }
  return keys;
}();

constexpr Key keyLabelled(char label) {
  const auto index = static_cast<unsigned char>(label);
  return index < kLabelledKeys.size() ? kLabelledKeys[index] : Key{};
}

constexpr Key shifted(Key key) {
  key.shift = true;
  return key;
}

// The keys of the characters below 0x80, by character.
constexpr std::array<Key, 0x80> kAsciiKeys = [] {
  std::array<Key, 0x80> keys{};
  for (const KeyCap& cap : kTypingArea) {
    const bool letter = cap.label >= 'A' && cap.label <= 'Z';
    keys[static_cast<size_t>(letter ? cap.label - 'A' + 'a' : cap.label)] = keyLabelled(cap.label);
    if (letter) keys[static_cast<size_t>(cap.label)] = shifted(keyLabelled(cap.label));
  }
  for (size_t i = 0; i < kUsShifted.size(); ++i) {
    keys[static_cast<size_t>(kUsShifted[i])] = shifted(keyLabelled(kUsUnshifted[i]));
  }
  return keys;
}();

// The keys of the Cyrillic block U+0400 to U+045F, by character.
constexpr char32_t kCyrillicFirst = 0x0400;
constexpr std::array<Key, 0x60> kCyrillicKeys = [] {
  std::array<Key, 0x60> keys{};
  for (size_t i = 0; i < kRussianLabels.size(); ++i) {
    const Key key = keyLabelled(kRussianLabels[i]);
    keys[kRussianSmall[i] - kCyrillicFirst] = key;
    keys[kRussianCapital[i] - kCyrillicFirst] = shifted(key);
  }
  return keys;
}();

}  // namespace

Key KeyboardLayout::labelled(char label) {
  return keyLabelled(label);
}

Key KeyboardLayout::typing(char32_t character) {
  if (character < kAsciiKeys.size()) return kAsciiKeys[character];
  if (character >= kCyrillicFirst && character - kCyrillicFirst < kCyrillicKeys.size()) {
    return kCyrillicKeys[character - kCyrillicFirst];
  }
  return {};
}
