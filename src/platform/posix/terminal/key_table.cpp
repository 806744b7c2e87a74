#include "platform/posix/terminal/key_table.h"

#include <array>
#include <iterator>
#include <span>

#include "platform/posix/terminal/code_page.h"

namespace {

struct NamedKeyEntry {
  uint16_t virtualKey;
  uint16_t scanCode;
  uint8_t character;
  bool enhanced;
};

// Indexed by NamedKey.
constexpr NamedKeyEntry kNamedKeys[] = {
    {VirtualKey::kUp, 0x48, 0, true},
    {VirtualKey::kDown, 0x50, 0, true},
    {VirtualKey::kRight, 0x4D, 0, true},
    {VirtualKey::kLeft, 0x4B, 0, true},
    {VirtualKey::kHome, 0x47, 0, true},
    {VirtualKey::kEnd, 0x4F, 0, true},
    {VirtualKey::kInsert, 0x52, 0, true},
    {VirtualKey::kDelete, 0x53, 0, true},
    {VirtualKey::kPrior, 0x49, 0, true},
    {VirtualKey::kNext, 0x51, 0, true},
    {VirtualKey::kClear, 0x4C, 0, false},
    {VirtualKey::kReturn, 0x1C, 13, false},
    {VirtualKey::kReturn, 0x1C, 13, true},
    {VirtualKey::kEscape, 0x01, 27, false},
    {VirtualKey::kBack, 0x0E, 8, false},
    {VirtualKey::kTab, 0x0F, 9, false},
    {VirtualKey::kDivide, 0x35, '/', true},
    {VirtualKey::kMultiply, 0x37, '*', false},
    {VirtualKey::kSubtract, 0x4A, '-', false},
    {VirtualKey::kAdd, 0x4E, '+', false},
    {VirtualKey::kDecimal, 0x53, '.', false},
    {VirtualKey::kNumpad0 + 0, 0x52, '0', false},
    {VirtualKey::kNumpad0 + 1, 0x4F, '1', false},
    {VirtualKey::kNumpad0 + 2, 0x50, '2', false},
    {VirtualKey::kNumpad0 + 3, 0x51, '3', false},
    {VirtualKey::kNumpad0 + 4, 0x4B, '4', false},
    {VirtualKey::kNumpad0 + 5, 0x4C, '5', false},
    {VirtualKey::kNumpad0 + 6, 0x4D, '6', false},
    {VirtualKey::kNumpad0 + 7, 0x47, '7', false},
    {VirtualKey::kNumpad0 + 8, 0x48, '8', false},
    {VirtualKey::kNumpad0 + 9, 0x49, '9', false},
    {VirtualKey::kF1 + 0, 0x3B, 0, false},
    {VirtualKey::kF1 + 1, 0x3C, 0, false},
    {VirtualKey::kF1 + 2, 0x3D, 0, false},
    {VirtualKey::kF1 + 3, 0x3E, 0, false},
    {VirtualKey::kF1 + 4, 0x3F, 0, false},
    {VirtualKey::kF1 + 5, 0x40, 0, false},
    {VirtualKey::kF1 + 6, 0x41, 0, false},
    {VirtualKey::kF1 + 7, 0x42, 0, false},
    {VirtualKey::kF1 + 8, 0x43, 0, false},
    {VirtualKey::kF1 + 9, 0x44, 0, false},
    {VirtualKey::kF1 + 10, 0x57, 0, false},
    {VirtualKey::kF1 + 11, 0x58, 0, false},
    {VirtualKey::kF1 + 12, 0x64, 0, false},
    {VirtualKey::kF1 + 13, 0x65, 0, false},
    {VirtualKey::kF1 + 14, 0x66, 0, false},
    {VirtualKey::kF1 + 15, 0x67, 0, false},
    {VirtualKey::kF1 + 16, 0x68, 0, false},
    {VirtualKey::kF1 + 17, 0x69, 0, false},
    {VirtualKey::kF1 + 18, 0x6A, 0, false},
    {VirtualKey::kF1 + 19, 0x6B, 0, false},
};
static_assert(std::size(kNamedKeys) == static_cast<size_t>(NamedKey::F20) + 1);

// One key of the typing area: the character it gives alone and with Shift.
struct LayoutKey {
  char32_t plain;
  char32_t shifted;
  uint16_t virtualKey;
  uint16_t scanCode;
};

// The US layout (the OEM keys by their US virtual-key names).
constexpr LayoutKey kUsLayout[] = {
    {U'`', U'~', 0xC0, 0x29},  {U'1', U'!', '1', 0x02},   {U'2', U'@', '2', 0x03},
    {U'3', U'#', '3', 0x04},   {U'4', U'$', '4', 0x05},   {U'5', U'%', '5', 0x06},
    {U'6', U'^', '6', 0x07},   {U'7', U'&', '7', 0x08},   {U'8', U'*', '8', 0x09},
    {U'9', U'(', '9', 0x0A},   {U'0', U')', '0', 0x0B},   {U'-', U'_', 0xBD, 0x0C},
    {U'=', U'+', 0xBB, 0x0D},  {U'q', U'Q', 'Q', 0x10},   {U'w', U'W', 'W', 0x11},
    {U'e', U'E', 'E', 0x12},   {U'r', U'R', 'R', 0x13},   {U't', U'T', 'T', 0x14},
    {U'y', U'Y', 'Y', 0x15},   {U'u', U'U', 'U', 0x16},   {U'i', U'I', 'I', 0x17},
    {U'o', U'O', 'O', 0x18},   {U'p', U'P', 'P', 0x19},   {U'[', U'{', 0xDB, 0x1A},
    {U']', U'}', 0xDD, 0x1B},  {U'\\', U'|', 0xDC, 0x2B}, {U'a', U'A', 'A', 0x1E},
    {U's', U'S', 'S', 0x1F},   {U'd', U'D', 'D', 0x20},   {U'f', U'F', 'F', 0x21},
    {U'g', U'G', 'G', 0x22},   {U'h', U'H', 'H', 0x23},   {U'j', U'J', 'J', 0x24},
    {U'k', U'K', 'K', 0x25},   {U'l', U'L', 'L', 0x26},   {U';', U':', 0xBA, 0x27},
    {U'\'', U'"', 0xDE, 0x28}, {U'z', U'Z', 'Z', 0x2C},   {U'x', U'X', 'X', 0x2D},
    {U'c', U'C', 'C', 0x2E},   {U'v', U'V', 'V', 0x2F},   {U'b', U'B', 'B', 0x30},
    {U'n', U'N', 'N', 0x31},   {U'm', U'M', 'M', 0x32},   {U',', U'<', 0xBC, 0x33},
    {U'.', U'>', 0xBE, 0x34},  {U'/', U'?', 0xBF, 0x35},  {U' ', U' ', VirtualKey::kSpace, 0x39},
};

// The Russian layout: the Cyrillic letters on the keys that carry them.
constexpr LayoutKey kRussianLayout[] = {
    {U'ё', U'Ё', 0xC0, 0x29}, {U'й', U'Й', 'Q', 0x10},  {U'ц', U'Ц', 'W', 0x11},
    {U'у', U'У', 'E', 0x12},  {U'к', U'К', 'R', 0x13},  {U'е', U'Е', 'T', 0x14},
    {U'н', U'Н', 'Y', 0x15},  {U'г', U'Г', 'U', 0x16},  {U'ш', U'Ш', 'I', 0x17},
    {U'щ', U'Щ', 'O', 0x18},  {U'з', U'З', 'P', 0x19},  {U'х', U'Х', 0xDB, 0x1A},
    {U'ъ', U'Ъ', 0xDD, 0x1B}, {U'ф', U'Ф', 'A', 0x1E},  {U'ы', U'Ы', 'S', 0x1F},
    {U'в', U'В', 'D', 0x20},  {U'а', U'А', 'F', 0x21},  {U'п', U'П', 'G', 0x22},
    {U'р', U'Р', 'H', 0x23},  {U'о', U'О', 'J', 0x24},  {U'л', U'Л', 'K', 0x25},
    {U'д', U'Д', 'L', 0x26},  {U'ж', U'Ж', 0xBA, 0x27}, {U'э', U'Э', 0xDE, 0x28},
    {U'я', U'Я', 'Z', 0x2C},  {U'ч', U'Ч', 'X', 0x2D},  {U'с', U'С', 'C', 0x2E},
    {U'м', U'М', 'V', 0x2F},  {U'и', U'И', 'B', 0x30},  {U'т', U'Т', 'N', 0x31},
    {U'ь', U'Ь', 'M', 0x32},  {U'б', U'Б', 0xBC, 0x33}, {U'ю', U'Ю', 0xBE, 0x34},
};

const LayoutKey* keyOfLetter(char32_t letter) {
  for (const LayoutKey& key : kUsLayout) {
    if (key.plain == letter) return &key;
  }
  return nullptr;
}

}  // namespace

KeyPress KeyTable::named(NamedKey key, uint32_t modifiers) {
  const NamedKeyEntry& entry = kNamedKeys[static_cast<size_t>(key)];
  if (entry.enhanced) modifiers |= ControlKey::kEnhancedKey;
  return {entry.virtualKey, entry.scanCode, entry.character, modifiers};
}

KeyPress KeyTable::control(uint8_t byte) {
  constexpr uint32_t kCtrl = ControlKey::kLeftCtrl;
  constexpr uint32_t kCtrlShift = ControlKey::kLeftCtrl | ControlKey::kShift;
  switch (byte) {
    case 0: return {VirtualKey::kSpace, 0x39, 0, kCtrl};
    case 8:
    case 127: return named(NamedKey::Backspace);
    case 9: return named(NamedKey::Tab);
    case 10: return {VirtualKey::kReturn, 0x1C, 10, kCtrl};
    case 13: return named(NamedKey::Enter);
    case 27: return named(NamedKey::Escape);
    case 28: return {0xDC, 0x2B, 28, kCtrl};
    case 29: return {0xDD, 0x1B, 29, kCtrl};
    case 30: return {'6', 0x07, 30, kCtrlShift};
    case 31: return {0xBD, 0x0C, 31, kCtrlShift};
    default: break;
  }
  if (byte < 27) {
    const LayoutKey* letter = keyOfLetter(U'a' + byte - 1);
    return {letter->virtualKey, letter->scanCode, byte, kCtrl};
  }
  return {};
}

KeyPress KeyTable::typed(char32_t character) {
  const uint8_t byte = CodePage::windows1251Byte(character);
  for (const std::span<const LayoutKey> layout :
       {std::span<const LayoutKey>(kUsLayout), std::span<const LayoutKey>(kRussianLayout)}) {
    for (const LayoutKey& key : layout) {
      if (key.plain == character) return {key.virtualKey, key.scanCode, byte, 0};
      if (key.shifted == character) return {key.virtualKey, key.scanCode, byte, ControlKey::kShift};
    }
  }
  return {0, 0, byte, 0};
}
