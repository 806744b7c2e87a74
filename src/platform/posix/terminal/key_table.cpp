/*
 * Turns what a terminal sends into console key events, and escape sequences into named keys, by
 * lookups in constant tables. Named keys are read straight from an array whose order is that of
 * NamedKey; control bytes and typed characters go through the keyboard layout to find their key.
 * For sequences, the list in the header is turned at compile time into an index by introducer and
 * final byte, or by number for the "~" forms, so a lookup at run time searches no list. A caller
 * gets a NamedKey and the form's own modifiers from sequenceKey, then passes them to named with
 * those decoded from the parameter. Nothing here changes after compilation, so calls need no
 * order.
 */
#include "key_table.h"

#include <iterator>

#include "code_page.h"
#include "keyboard_layout.h"

namespace {

// What the console reports for one named key. The character is 0 for a key that types nothing, and
// enhanced becomes the kEnhancedKey flag in KeyTable::named.
struct NamedKeyEntry {
  uint16_t virtualKey;
  uint16_t scanCode;
  uint8_t character;
  bool enhanced;
};

constexpr uint16_t kEqualsKey = 0xBB;  // the main block's = key (VK_OEM_PLUS)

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
    {kEqualsKey, 0x0D, '=', false},  // the console has no keypad =: the main block's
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
// Catches a row missing or added at compile time, but not two rows swapped: the order must be kept
// in step with NamedKey by hand.
static_assert(std::size(kNamedKeys) == static_cast<size_t>(NamedKey::F20) + 1);

// rxvt marks Shift, Ctrl and both by its final in the place of "~".
struct RxvtFinal {
  uint8_t final;
  uint32_t modifiers;
};
constexpr RxvtFinal kRxvtFinals[] = {
    {'$', ControlKey::kShift},
    {'^', ControlKey::kLeftCtrl},
    {'@', ControlKey::kLeftCtrl | ControlKey::kShift},
};

// Leaves the other fields of KeyEvent at their defaults; whether the key went down or up travels
// beside the event as a KeyMotion.
KeyEvent keyOf(uint16_t virtualKey, uint16_t scanCode, uint8_t character, uint32_t modifiers) {
  KeyEvent key;
  key.virtualKeyCode = virtualKey;
  key.virtualScanCode = scanCode;
  key.character = character;
  key.controlKeyState = modifiers;
  return key;
}

// Adds Shift when the layout needs it to reach the character. The byte is passed apart from the
// key, since with Ctrl it is a control code and not the key's own character.
KeyEvent pressOf(KeyboardLayout::Key key, uint8_t character, uint32_t modifiers) {
  if (key.shift) modifiers |= ControlKey::kShift;
  return keyOf(key.virtualKey, key.scanCode, character, modifiers);
}

}  // namespace

KeyEvent KeyTable::named(NamedKey key, uint32_t modifiers) {
  // The index is not checked, so key must be one of the enumerators.
  const NamedKeyEntry& entry = kNamedKeys[static_cast<size_t>(key)];
  if (entry.enhanced) modifiers |= ControlKey::kEnhancedKey;
  return keyOf(entry.virtualKey, entry.scanCode, entry.character, modifiers);
}

KeyEvent KeyTable::control(uint8_t byte) {
  constexpr uint32_t kCtrl = ControlKey::kLeftCtrl;
  constexpr uint32_t kCtrlShift = ControlKey::kLeftCtrl | ControlKey::kShift;
  switch (byte) {
    case 0: return keyOf(VirtualKey::kSpace, ScanCode::kSpace, 0, kCtrl);
    case 8:
    case 127: return named(NamedKey::Backspace);
    case 9: return named(NamedKey::Tab);
    // Shares its key with Enter but keeps the byte 10 and carries Ctrl, so the two stay
    // distinguishable.
    case 10: return keyOf(VirtualKey::kReturn, ScanCode::kEnter, 10, kCtrl);
    case 13: return named(NamedKey::Enter);
    case 27: return named(NamedKey::Escape);
    case 28: return pressOf(KeyboardLayout::labelled('\\'), 28, kCtrl);
    case 29: return pressOf(KeyboardLayout::labelled(']'), 29, kCtrl);
    // 30 and 31 carry Shift as well, matching controlByte in kitty_keys.cpp, which gives these
    // bytes for 6 and - only with Shift.
    case 30: return pressOf(KeyboardLayout::labelled('6'), 30, kCtrlShift);
    case 31: return pressOf(KeyboardLayout::labelled('-'), 31, kCtrlShift);
    default: break;
  }
  // The switch has already taken 0, 8, 9, 10 and 13, so what comes here is a letter: byte 3 gives
  // 'A' + 2, the C key, with character 3 and Ctrl.
  if (byte < 27) {
    return pressOf(KeyboardLayout::labelled(static_cast<char>('A' + byte - 1)), byte, kCtrl);
  }
  return {};
}

KeyEvent KeyTable::typed(char32_t character) {
  return pressOf(KeyboardLayout::typing(character), CodePage::windows1251Byte(character), 0);
}

uint32_t KeyTable::modifiers(uint32_t parameter, ModifierBits bits) {
  // 0 stands for an absent parameter and 1 for no modifiers; returning here also keeps the
  // subtraction below from wrapping round at 0.
  if (parameter < 2) return 0;
  const uint32_t held = parameter - 1;
  // The same bit differs by protocol: parameter 9 leaves bit 8, which is Alt for xterm but is
  // ignored for kitty. Parameter 6 leaves 5, Shift and Ctrl, in both.
  const uint32_t meta = bits == ModifierBits::Kitty ? 32 : 8;
  uint32_t state = 0;
  if (held & 1) state |= ControlKey::kShift;
  if (held & (2 | meta)) state |= ControlKey::kLeftAlt;
  if (held & 4) state |= ControlKey::kLeftCtrl;
  if (bits == ModifierBits::Kitty) {
    if (held & 64) state |= ControlKey::kCapsLock;
    if (held & 128) state |= ControlKey::kNumLock;
  }
  return state;
}

namespace {

using KeyTable::kSequences;

// The table indexed: for each introducer, the entry of each letter final; for "~", the entry
// of each number up to kTildeNumbers. -1 for none.
constexpr size_t kTildeNumbers = 35;
constexpr uint16_t kKitty5 = 57427;  // kitty's keypad 5, beyond the VT220 numbers

struct SequenceIndex {
  int8_t byFinal[3][128];  // Csi, Ss3, LinuxConsole
  int8_t byNumber[kTildeNumbers];
  int8_t kitty5;
};

constexpr SequenceIndex indexOf() {
  // Value initialisation leaves zeros, and 0 is a valid entry (the first row), so every slot is
  // set to -1 before filling.
  SequenceIndex index{};
  for (auto& finals : index.byFinal) {
    for (int8_t& entry : finals) entry = -1;
  }
  for (int8_t& entry : index.byNumber) entry = -1;
  index.kitty5 = -1;
  for (size_t i = 0; i < std::size(kSequences); ++i) {
    const KeyTable::SequenceEntry& entry = kSequences[i];
    // The introducers of a "~" row are not looked at here; entryOf accepts these rows after Csi
    // only.
    if (entry.final == '~') {
      if (entry.number == kKitty5) {
        index.kitty5 = static_cast<int8_t>(i);
      } else {
        // A new "~" row numbered 35 or more needs kTildeNumbers raised: the write out of bounds
        // stops the constant evaluation, and with it the build. Of two rows with the same number
        // the later would win.
        index.byNumber[entry.number] = static_cast<int8_t>(i);
      }
      continue;
    }
    for (size_t form = 0; form < 3; ++form) {
      // Form 0, 1 or 2 tests bit 1, 2 or 4, the values of Introducer; formOf must keep the same
      // numbering.
      if ((entry.introducers & (1u << form)) != 0) {
        index.byFinal[form][entry.final] = static_cast<int8_t>(i);
      }
    }
  }
  return index;
}

constexpr SequenceIndex kIndex = indexOf();
// Entries are stored as int8_t, so a row number above 127 would turn negative and read as no key.
static_assert(std::size(kSequences) < 128);

size_t formOf(KeyTable::Introducer introducer) {
  switch (introducer) {
    case KeyTable::Introducer::Csi: return 0;
    case KeyTable::Introducer::Ss3: return 1;
    case KeyTable::Introducer::LinuxConsole: return 2;
  }
  return 0;
}

int entryOf(KeyTable::Introducer introducer, uint8_t final, uint32_t number) {
  // The final byte indexes an array of 128, so higher bytes are turned away first.
  if (final >= 128) return -1;
  // Letter forms accept 1 as well as 0 because a modifier needs a first parameter before it: "Esc
  // [ 1 ; 5 A" is Up with Ctrl.
  if (final != '~') return number <= 1 ? kIndex.byFinal[formOf(introducer)][final] : -1;
  if (introducer != KeyTable::Introducer::Csi) return -1;
  if (number < kTildeNumbers) return kIndex.byNumber[number];
  return number == kKitty5 ? kIndex.kitty5 : -1;
}

}  // namespace

// A count, as in "Esc [ 5 A", makes a letter form no key.
bool KeyTable::sequenceKey(Introducer introducer, uint8_t final, uint32_t number, NamedKey& key,
                           uint32_t& modifiers) {
  modifiers = 0;
  // "Esc [ 3 ^" becomes number 3 with "~" and Ctrl, hence Ctrl+Delete.
  if (introducer == Introducer::Csi && (final == '$' || final == '^' || final == '@')) {
    for (const RxvtFinal& rxvt : kRxvtFinals) {
      if (rxvt.final == final) modifiers = rxvt.modifiers;
    }
    final = '~';
  }
  const int entry = entryOf(introducer, final, number);
  // On failure key is left untouched, while modifiers has already been overwritten.
  if (entry < 0) return false;
  key = kSequences[entry].key;
  // Joined with OR so that the modifiers from an rxvt final are kept.
  modifiers |= kSequences[entry].modifiers;
  return true;
}

bool KeyTable::isCsiKeyFinal(uint8_t final) {
  // Any "~" counts, whatever its number; rxvt's finals and the letters that come only after Esc O
  // do not.
  return final == '~' || (final < 128 && kIndex.byFinal[0][final] >= 0);
}
