#include "input/kitty_keys.h"

#include "cells/code_page.h"
#include "input/key_table.h"

namespace {

// kitty's codes for the keys without a character.
constexpr uint32_t kFirstPrivateCode = 57344;  // from here on a code is kitty's, no character
constexpr uint32_t kLastPrivateCode = 63743;
constexpr uint32_t kKeypad0 = 57399;  // to kKeypad0 + 9
constexpr uint32_t kF13 = 57376;      // to F35; the console knows them up to F24
constexpr uint32_t kKeypadEqual = 57415;

// A kitty code of a key KeyTable names; keypad keys are no enhanced keys.
struct NamedCode {
  uint32_t code;
  NamedKey key;
  bool keypad;
};
constexpr NamedCode kNamedCodes[] = {
    {13, NamedKey::Enter, false},
    {9, NamedKey::Tab, false},
    {8, NamedKey::Backspace, false},
    {127, NamedKey::Backspace, false},
    {27, NamedKey::Escape, false},
    {57409, NamedKey::KeypadDecimal, true},
    {57410, NamedKey::KeypadDivide, false},  // an enhanced key, like keypad Enter
    {57411, NamedKey::KeypadMultiply, true},
    {57412, NamedKey::KeypadMinus, true},
    {57413, NamedKey::KeypadPlus, true},
    {57414, NamedKey::KeypadEnter, false},
    {57417, NamedKey::Left, true},
    {57418, NamedKey::Right, true},
    {57419, NamedKey::Up, true},
    {57420, NamedKey::Down, true},
    {57421, NamedKey::PageUp, true},
    {57422, NamedKey::PageDown, true},
    {57423, NamedKey::Home, true},
    {57424, NamedKey::End, true},
    {57425, NamedKey::Insert, true},
    {57426, NamedKey::Delete, true},
    {57427, NamedKey::Clear, true},  // keypad 5 with Num Lock off
};

// The modifier and lock keys and the few others with a kitty code of their own. A modifier key
// carries its own flag while it is down, as the console reports it.
struct OtherCode {
  uint32_t code;
  uint16_t virtualKey;
  uint16_t scanCode;
  bool enhanced;
  uint32_t ownFlag;
};
constexpr OtherCode kOtherCodes[] = {
    {57358, VirtualKey::kCapital, ScanCode::kCapsLock, false, 0},
    {57359, VirtualKey::kScroll, ScanCode::kScrollLock, false, 0},
    {57360, VirtualKey::kNumLock, ScanCode::kNumLock, true, 0},
    {57361, VirtualKey::kSnapshot, ScanCode::kPrintScreen, true, 0},
    {57362, VirtualKey::kPause, ScanCode::kPause, false, 0},
    {57363, VirtualKey::kApplication, ScanCode::kApplication, true, 0},
    {57441, VirtualKey::kShift, ScanCode::kShift, false, ControlKey::kShift},
    {57442, VirtualKey::kControl, ScanCode::kControl, false, ControlKey::kLeftCtrl},
    {57443, VirtualKey::kMenu, ScanCode::kAlt, false, ControlKey::kLeftAlt},
    {57444, VirtualKey::kLeftWindows, ScanCode::kLeftWindows, true, 0},
    {57446, VirtualKey::kMenu, ScanCode::kAlt, false, ControlKey::kLeftAlt},  // left Meta
    {57447, VirtualKey::kShift, ScanCode::kRightShift, false, ControlKey::kShift},
    {57448, VirtualKey::kControl, ScanCode::kControl, true, ControlKey::kRightCtrl},
    {57449, VirtualKey::kMenu, ScanCode::kAlt, true, ControlKey::kRightAlt},
    {57450, VirtualKey::kRightWindows, ScanCode::kRightWindows, true, 0},
    {57452, VirtualKey::kMenu, ScanCode::kAlt, true, ControlKey::kRightAlt},  // right Meta
    {57453, VirtualKey::kMenu, ScanCode::kAlt, true, ControlKey::kRightAlt},  // AltGr
};

// The byte Ctrl gives with a key, by its virtual key as the console decides it: the letters 1
// to 26, [ \ ] 27 to 29, Shift with 6 and - 30 and 31; any other key none.
uint8_t controlByte(uint16_t virtualKey, uint32_t state) {
  const bool shift = (state & ControlKey::kShift) != 0;
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<uint8_t>(virtualKey - 'A' + 1);
  switch (virtualKey) {
    case 0xDB: return 27;
    case 0xDC: return 28;
    case 0xDD: return 29;
    case '6': return shift ? 30 : 0;
    case 0xBD: return shift ? 31 : 0;
    default: return 0;
  }
}

// A named key; Ctrl+Enter gives the line feed and Ctrl+Backspace the byte 127, as on a console.
KeyEvent namedPress(NamedKey name, bool keypad, uint32_t state) {
  KeyEvent key = KeyTable::named(name, state);
  if (keypad) key.controlKeyState &= ~ControlKey::kEnhancedKey;
  if ((state & ControlKey::kLeftCtrl) != 0) {
    if (name == NamedKey::Enter || name == NamedKey::KeypadEnter) key.character = 10;
    if (name == NamedKey::Backspace) key.character = 127;
  }
  return key;
}

// A key without a character by its kitty code (or a C0 key by its byte); false for a character
// key.
bool functionalPress(uint32_t code, uint32_t state, KeyMotion motion, KeyEvent& key) {
  if (code >= kKeypad0 && code <= kKeypad0 + 9) {
    key = namedPress(
        static_cast<NamedKey>(static_cast<uint32_t>(NamedKey::Keypad0) + code - kKeypad0), true,
        state);
    return true;
  }
  if (code >= kF13 && code < kF13 + 8) {
    key = namedPress(static_cast<NamedKey>(static_cast<uint32_t>(NamedKey::F13) + code - kF13),
                     false, state);
    return true;
  }
  if (code >= kF13 + 8 && code < kF13 + 12) {
    key = {};
    key.virtualKeyCode = static_cast<uint16_t>(VirtualKey::kF1 + 12 + code - kF13);
    key.controlKeyState = state;
    return true;
  }
  if (code == kKeypadEqual) {
    key = KeyTable::named(NamedKey::KeypadEqual, state);
    return true;
  }
  for (const NamedCode& entry : kNamedCodes) {
    if (entry.code == code) {
      key = namedPress(entry.key, entry.keypad, state);
      return true;
    }
  }
  for (const OtherCode& entry : kOtherCodes) {
    if (entry.code != code) continue;
    if (entry.enhanced) state |= ControlKey::kEnhancedKey;
    if (motion == KeyMotion::Up) {
      state &= ~entry.ownFlag;
    } else {
      state |= entry.ownFlag;
    }
    key = {};
    key.virtualKeyCode = entry.virtualKey;
    key.virtualScanCode = entry.scanCode;
    key.controlKeyState = state;
    return true;
  }
  if (code < 0x20) {
    key = KeyTable::control(static_cast<uint8_t>(code));
    key.controlKeyState |= state;
    return true;
  }
  if (code >= kFirstPrivateCode && code <= kLastPrivateCode) {
    key = {};  // media and other keys the console has no name for
    return true;
  }
  return false;
}

// Text is printable; a control character in it is no text.
bool isText(uint32_t character) {
  return character >= 0x20 && character != 0x7F;
}

// A key with a character: the key of the layout that gives it (kitty's base-layout key when it
// says which), and the byte it types: its text (`text`, the first code point of the text field;
// 0 for none), else what Ctrl makes of it, else its character (shifted with Shift, where the
// shifted key is a character).
KeyEvent characterPress(uint32_t code, uint32_t shifted, uint32_t base, uint32_t state,
                        uint32_t text) {
  KeyEvent key = KeyTable::typed(base != 0 ? base : code);
  key.controlKeyState = state;
  if (text != 0) {
    key.character = CodePage::windows1251Byte(text);
  } else if ((state & ControlKey::kLeftCtrl) != 0) {
    key.character = controlByte(key.virtualKeyCode, state);
  } else {
    const bool shift = (state & ControlKey::kShift) != 0;
    key.character = CodePage::windows1251Byte(shift && isText(shifted) ? shifted : code);
  }
  return key;
}

// The field of kitty's `u` form that holds the text a key types.
constexpr size_t kTextField = 2;

}  // namespace

bool KittyKeys::decode(const ControlSequence& sequence, bool alt, KeySink& keys) {
  const uint8_t final = sequence.final;
  const uint32_t number = sequence.number(0);
  if (final != 'u' && final != '~' && !sequence.subFields && !releasesReported_) return false;
  const bool classic = KeyTable::isCsiKeyFinal(final) && final != 'Z';
  const bool mine = final == 'u' || (final == '~' && number == 27 && sequence.fields() > 1) ||
                    (classic && (sequence.subFields || releasesReported_));
  if (!mine) return false;
  if (sequence.broken || sequence.intermediate != 0) return true;  // no key
  // Only the text field may be too long to keep whole: what is kept of it is typed.
  if (sequence.clipped && (final != 'u' || sequence.fields() != kTextField + 1)) return true;

  if (sequence.marker != 0) {
    if (final == 'u' && sequence.marker == '?') {
      releasesReported_ = (number & 2) != 0;
      ++flagsAnswers_;
    }
    return true;
  }

  uint32_t state = KeyTable::modifiers(sequence.number(1), KeyTable::ModifierBits::Kitty);
  if (alt) state |= ControlKey::kLeftAlt;
  const KeyMotion motion = motionOf(sequence.number(1, 1));
  KeyEvent key;
  size_t textCount = 0;
  if (final == '~' && number == 27) {
    // xterm's modifyOtherKeys: no releases, and the code is the character the key gives with
    // Shift.
    if (sequence.fields() != 3) return true;
    const uint32_t code = sequence.number(2);
    if (!functionalPress(code, state, KeyMotion::Stroke, key)) {
      key = characterPress(code, 0, 0, state, 0);
    }
    if (key.virtualKeyCode == 0 && key.character == 0) return true;
    keys.take(key, KeyMotion::Stroke);
    return true;
  }
  if (final != 'u') {
    NamedKey name;
    uint32_t formModifiers;
    if (!KeyTable::sequenceKey(KeyTable::Introducer::Csi, final, number, name, formModifiers)) {
      return true;
    }
    key = namedPress(name, false, state | formModifiers);
  } else if (number == 0) {
    // Text that no key gives (an input method's): its characters, each typed.
    if (motion == KeyMotion::Up) return true;
    for (size_t i = 0; i < sequence.numbersIn(kTextField); ++i) {
      const uint32_t character = sequence.number(kTextField, i);
      if (isText(character)) keys.take(KeyTable::typed(character), KeyMotion::Stroke);
    }
    return true;
  } else {
    uint32_t text = 0;
    for (size_t i = 0; i < sequence.numbersIn(kTextField); ++i) {
      if (!isText(sequence.number(kTextField, i))) continue;
      if (textCount++ == 0) text = sequence.number(kTextField, i);
    }
    if (!functionalPress(number, state, motion, key)) {
      key = characterPress(number, sequence.number(0, 1), sequence.number(0, 2), state, text);
    }
  }
  if (key.virtualKeyCode == 0 && key.character == 0) return true;
  keys.take(key, motion);
  // Text of more than one character: the rest as keys of their own.
  for (size_t i = 0, seen = 0; i < sequence.numbersIn(kTextField); ++i) {
    const uint32_t character = sequence.number(kTextField, i);
    if (isText(character) && seen++ > 0) {
      keys.take(KeyTable::typed(character), KeyMotion::Stroke);
    }
  }
  return true;
}

// Once releases are reported a press is only the key going down.
KeyMotion KittyKeys::motionOf(uint32_t eventType) const {
  switch (eventType) {
    case 2: return KeyMotion::Down;  // a repeat
    case 3: return KeyMotion::Up;
    default: return releasesReported_ ? KeyMotion::Down : KeyMotion::Stroke;
  }
}
