#include "key_table.h"

#include <iterator>

#include "code_page.h"
#include "keyboard_layout.h"

namespace {

struct NamedKeyEntry {
  uint16_t virtualKey;
  uint16_t scanCode;
  uint8_t character;
  bool enhanced;
};

// Indexed by NamedKey.
constexpr NamedKeyEntry kNamedKeys[] = {
    {VirtualKey::kUp, ScanCode::kUp, 0, true},
    {VirtualKey::kDown, ScanCode::kDown, 0, true},
    {VirtualKey::kRight, ScanCode::kRight, 0, true},
    {VirtualKey::kLeft, ScanCode::kLeft, 0, true},
    {VirtualKey::kHome, ScanCode::kHome, 0, true},
    {VirtualKey::kEnd, ScanCode::kEnd, 0, true},
    {VirtualKey::kInsert, ScanCode::kInsert, 0, true},
    {VirtualKey::kDelete, ScanCode::kDelete, 0, true},
    {VirtualKey::kPrior, ScanCode::kPageUp, 0, true},
    {VirtualKey::kNext, ScanCode::kPageDown, 0, true},
    {VirtualKey::kClear, ScanCode::kClear, 0, false},
    {VirtualKey::kReturn, ScanCode::kEnter, 13, false},
    {VirtualKey::kReturn, ScanCode::kEnter, 13, true},
    {VirtualKey::kEscape, ScanCode::kEscape, 27, false},
    {VirtualKey::kBack, ScanCode::kBackspace, 8, false},
    {VirtualKey::kTab, ScanCode::kTab, 9, false},
    {VirtualKey::kDivide, ScanCode::kDivide, '/', true},
    {VirtualKey::kMultiply, ScanCode::kMultiply, '*', false},
    {VirtualKey::kSubtract, ScanCode::kSubtract, '-', false},
    {VirtualKey::kAdd, ScanCode::kAdd, '+', false},
    {VirtualKey::kDecimal, ScanCode::kDecimal, '.', false},
    {VirtualKey::kNumpad0 + 0, ScanCode::kKeypadDigit[0], '0', false},
    {VirtualKey::kNumpad0 + 1, ScanCode::kKeypadDigit[1], '1', false},
    {VirtualKey::kNumpad0 + 2, ScanCode::kKeypadDigit[2], '2', false},
    {VirtualKey::kNumpad0 + 3, ScanCode::kKeypadDigit[3], '3', false},
    {VirtualKey::kNumpad0 + 4, ScanCode::kKeypadDigit[4], '4', false},
    {VirtualKey::kNumpad0 + 5, ScanCode::kKeypadDigit[5], '5', false},
    {VirtualKey::kNumpad0 + 6, ScanCode::kKeypadDigit[6], '6', false},
    {VirtualKey::kNumpad0 + 7, ScanCode::kKeypadDigit[7], '7', false},
    {VirtualKey::kNumpad0 + 8, ScanCode::kKeypadDigit[8], '8', false},
    {VirtualKey::kNumpad0 + 9, ScanCode::kKeypadDigit[9], '9', false},
    {VirtualKey::kF1 + 0, ScanCode::kF1 + 0, 0, false},
    {VirtualKey::kF1 + 1, ScanCode::kF1 + 1, 0, false},
    {VirtualKey::kF1 + 2, ScanCode::kF1 + 2, 0, false},
    {VirtualKey::kF1 + 3, ScanCode::kF1 + 3, 0, false},
    {VirtualKey::kF1 + 4, ScanCode::kF1 + 4, 0, false},
    {VirtualKey::kF1 + 5, ScanCode::kF1 + 5, 0, false},
    {VirtualKey::kF1 + 6, ScanCode::kF1 + 6, 0, false},
    {VirtualKey::kF1 + 7, ScanCode::kF1 + 7, 0, false},
    {VirtualKey::kF1 + 8, ScanCode::kF1 + 8, 0, false},
    {VirtualKey::kF1 + 9, ScanCode::kF1 + 9, 0, false},
    {VirtualKey::kF1 + 10, ScanCode::kF11, 0, false},
    {VirtualKey::kF1 + 11, ScanCode::kF12, 0, false},
    {VirtualKey::kF1 + 12, ScanCode::kF13 + 0, 0, false},
    {VirtualKey::kF1 + 13, ScanCode::kF13 + 1, 0, false},
    {VirtualKey::kF1 + 14, ScanCode::kF13 + 2, 0, false},
    {VirtualKey::kF1 + 15, ScanCode::kF13 + 3, 0, false},
    {VirtualKey::kF1 + 16, ScanCode::kF13 + 4, 0, false},
    {VirtualKey::kF1 + 17, ScanCode::kF13 + 5, 0, false},
    {VirtualKey::kF1 + 18, ScanCode::kF13 + 6, 0, false},
    {VirtualKey::kF1 + 19, ScanCode::kF13 + 7, 0, false},
};
static_assert(std::size(kNamedKeys) == static_cast<size_t>(NamedKey::F20) + 1);

KeyPress pressOf(KeyboardLayout::Key key, uint8_t character, uint32_t modifiers) {
  if (key.shift) modifiers |= ControlKey::kShift;
  return {key.virtualKey, key.scanCode, character, modifiers};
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
    case 0: return {VirtualKey::kSpace, ScanCode::kSpace, 0, kCtrl};
    case 8:
    case 127: return named(NamedKey::Backspace);
    case 9: return named(NamedKey::Tab);
    case 10: return {VirtualKey::kReturn, ScanCode::kEnter, 10, kCtrl};
    case 13: return named(NamedKey::Enter);
    case 27: return named(NamedKey::Escape);
    case 28: return pressOf(KeyboardLayout::labelled('\\'), 28, kCtrl);
    case 29: return pressOf(KeyboardLayout::labelled(']'), 29, kCtrl);
    case 30: return pressOf(KeyboardLayout::labelled('6'), 30, kCtrlShift);
    case 31: return pressOf(KeyboardLayout::labelled('-'), 31, kCtrlShift);
    default: break;
  }
  if (byte < 27) {
    return pressOf(KeyboardLayout::labelled(static_cast<char>('A' + byte - 1)), byte, kCtrl);
  }
  return {};
}

KeyPress KeyTable::typed(char32_t character) {
  return pressOf(KeyboardLayout::typing(character), CodePage::windows1251Byte(character), 0);
}
