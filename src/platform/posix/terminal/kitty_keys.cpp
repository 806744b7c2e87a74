#include "kitty_keys.h"

#include <algorithm>
#include <iterator>

#include "code_page.h"
#include "key_table.h"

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

// The classic forms kitty keeps for some keys: ESC [ 1 ; mods X and ESC [ n ; mods ~.
struct ClassicForm {
  uint32_t number;  // 0 for the letter forms
  uint8_t final;
  NamedKey key;
};
constexpr ClassicForm kClassicForms[] = {
    {0, 'A', NamedKey::Up},     {0, 'B', NamedKey::Down},   {0, 'C', NamedKey::Right},
    {0, 'D', NamedKey::Left},   {0, 'E', NamedKey::Clear},  {0, 'F', NamedKey::End},
    {0, 'H', NamedKey::Home},   {0, 'P', NamedKey::F1},     {0, 'Q', NamedKey::F2},
    {0, 'R', NamedKey::F3},     {0, 'S', NamedKey::F4},     {2, '~', NamedKey::Insert},
    {3, '~', NamedKey::Delete}, {5, '~', NamedKey::PageUp}, {6, '~', NamedKey::PageDown},
    {7, '~', NamedKey::Home},   {8, '~', NamedKey::End},    {11, '~', NamedKey::F1},
    {12, '~', NamedKey::F2},    {13, '~', NamedKey::F3},    {14, '~', NamedKey::F4},
    {15, '~', NamedKey::F5},    {17, '~', NamedKey::F6},    {18, '~', NamedKey::F7},
    {19, '~', NamedKey::F8},    {20, '~', NamedKey::F9},    {21, '~', NamedKey::F10},
    {23, '~', NamedKey::F11},   {24, '~', NamedKey::F12},   {57427, '~', NamedKey::Clear},
};

// The parameters: fields separated by ';', each of numbers separated by ':'; an empty number
// is 0. False for any other byte.
using Fields = std::vector<std::vector<uint32_t>>;

bool parseFields(std::string_view text, Fields& fields) {
  fields.assign(1, std::vector<uint32_t>(1, 0));
  for (const char c : text) {
    if (c == ';') {
      fields.push_back({0});
    } else if (c == ':') {
      fields.back().push_back(0);
    } else if (c >= '0' && c <= '9') {
      uint32_t& value = fields.back().back();
      if (value < 0x1000000) value = value * 10 + static_cast<uint32_t>(c - '0');
    } else {
      return false;
    }
  }
  return true;
}

uint32_t numberAt(const Fields& fields, size_t field, size_t number) {
  if (field >= fields.size() || number >= fields[field].size()) return 0;
  return fields[field][number];
}

// kitty's (and xterm's) modifier parameter as the console's flags; Meta counts as Alt.
uint32_t controlKeyState(uint32_t parameter) {
  if (parameter < 2) return 0;
  const uint32_t bits = parameter - 1;
  uint32_t state = 0;
  if (bits & 1) state |= ControlKey::kShift;
  if (bits & (2 | 32)) state |= ControlKey::kLeftAlt;
  if (bits & 4) state |= ControlKey::kLeftCtrl;
  if (bits & 64) state |= ControlKey::kCapsLock;
  if (bits & 128) state |= ControlKey::kNumLock;
  return state;
}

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
KeyPress namedPress(NamedKey name, bool keypad, uint32_t state) {
  KeyPress key = KeyTable::named(name, state);
  if (keypad) key.modifiers &= ~ControlKey::kEnhancedKey;
  if ((state & ControlKey::kLeftCtrl) != 0) {
    if (name == NamedKey::Enter || name == NamedKey::KeypadEnter) key.character = 10;
    if (name == NamedKey::Backspace) key.character = 127;
  }
  return key;
}

// A key without a character by its kitty code (or a C0 key by its byte); false for a character
// key.
bool functionalPress(uint32_t code, uint32_t state, KeyPress::Motion motion, KeyPress& key) {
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
    key = {static_cast<uint16_t>(VirtualKey::kF1 + 12 + code - kF13), 0, 0, state};
    return true;
  }
  if (code == kKeypadEqual) {
    key = KeyTable::typed(U'=');
    key.modifiers = state;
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
    if (motion == KeyPress::Motion::Up) {
      state &= ~entry.ownFlag;
    } else {
      state |= entry.ownFlag;
    }
    key = {entry.virtualKey, entry.scanCode, 0, state};
    return true;
  }
  if (code < 0x20) {
    key = KeyTable::control(static_cast<uint8_t>(code));
    key.modifiers |= state;
    return true;
  }
  if (code >= kFirstPrivateCode && code <= kLastPrivateCode) {
    key = {};  // media and other keys the console has no name for
    return true;
  }
  return false;
}

// A key with a character: the key of the layout that gives it (kitty's base-layout key when it
// says which), and the byte it types: its text, else what Ctrl makes of it, else its character
// (shifted with Shift).
KeyPress characterPress(uint32_t code, uint32_t shifted, uint32_t base, uint32_t state,
                        const std::vector<uint32_t>& text) {
  KeyPress key = KeyTable::typed(base != 0 ? base : code);
  key.modifiers = state;
  if (!text.empty()) {
    key.character = CodePage::windows1251Byte(text.front());
  } else if ((state & ControlKey::kLeftCtrl) != 0) {
    key.character = controlByte(key.virtualKey, state);
  } else {
    const bool shift = (state & ControlKey::kShift) != 0;
    key.character = CodePage::windows1251Byte(shift && shifted != 0 ? shifted : code);
  }
  return key;
}

bool isClassicFinal(uint8_t final) {
  for (const ClassicForm& form : kClassicForms) {
    if (form.final == final) return true;
  }
  return false;
}

bool classicKey(uint32_t number, uint8_t final, NamedKey& key) {
  if (final != '~' && number == 1) number = 0;
  for (const ClassicForm& form : kClassicForms) {
    if (form.final == final && form.number == number) {
      key = form.key;
      return true;
    }
  }
  return false;
}

}  // namespace

bool KittyKeys::decode(std::string_view parameters, uint8_t final, bool alt,
                       std::vector<KeyPress>& keys) {
  const bool eventTyped = parameters.find(':') != std::string_view::npos;
  const bool mine = final == 'u' || (final == '~' && parameters.starts_with("27;")) ||
                    (isClassicFinal(final) && (eventTyped || releasesReported_));
  if (!mine) return false;

  if (final == 'u' && parameters.starts_with('?')) {
    Fields flags;
    if (parseFields(parameters.substr(1), flags)) {
      releasesReported_ = (numberAt(flags, 0, 0) & 2) != 0;
    }
    return true;
  }
  Fields fields;
  if (!parseFields(parameters, fields)) return true;  // a marker or a broken sequence: no key

  uint32_t state = controlKeyState(numberAt(fields, 1, 0));
  if (alt) state |= ControlKey::kLeftAlt;
  const KeyPress::Motion motion = motionOf(numberAt(fields, 1, 1));
  const uint32_t number = numberAt(fields, 0, 0);
  std::vector<uint32_t> text;
  KeyPress key;
  if (final == '~' && number == 27) {
    if (fields.size() != 3) return true;
    key = otherKeysPress(numberAt(fields, 2, 0), state);
  } else if (final != 'u') {
    // The letter forms come as ESC [ D and as ESC [ 1 ; 1:3 D: the same key.
    noteMotion((final == '~' ? number : 0) << 8 | final, motion);
    NamedKey name;
    if (!classicKey(number, final, name)) return true;
    key = namedPress(name, false, state);
    key.motion = motion;
  } else {
    if (fields.size() > 2) {
      // Text is printable; a control character in it is no text.
      for (const uint32_t character : fields[2]) {
        if (character >= 0x20 && character != 0x7F) text.push_back(character);
      }
    }
    noteMotion(number, motion);
    key = protocolPress(fields[0], state, motion, text);
  }
  if (key.virtualKey == 0 && key.character == 0) return true;
  keys.push_back(key);
  // Text of more than one character: the rest as keys of their own.
  for (size_t i = 1; i < text.size(); ++i) keys.push_back(KeyTable::typed(text[i]));
  return true;
}

void KittyKeys::noteMotion(uint32_t key, KeyPress::Motion motion) {
  const auto found = std::find(held_.begin(), held_.end(), key);
  if (motion == KeyPress::Motion::Up) {
    if (found != held_.end()) held_.erase(found);
  } else if (motion == KeyPress::Motion::Down && found == held_.end()) {
    held_.push_back(key);
  }
}

// Once releases are reported a press is only the key going down.
KeyPress::Motion KittyKeys::motionOf(uint32_t eventType) const {
  switch (eventType) {
    case 2: return KeyPress::Motion::Down;  // a repeat
    case 3: return KeyPress::Motion::Up;
    default: return releasesReported_ ? KeyPress::Motion::Down : KeyPress::Motion::Press;
  }
}

// kitty's key field: the code, the shifted key and the base-layout key.
KeyPress KittyKeys::protocolPress(const std::vector<uint32_t>& keyField, uint32_t state,
                                  KeyPress::Motion motion, const std::vector<uint32_t>& text) {
  const uint32_t code = keyField[0];
  KeyPress key;
  if (!functionalPress(code, state, motion, key)) {
    const uint32_t shifted = keyField.size() > 1 ? keyField[1] : 0;
    const uint32_t base = keyField.size() > 2 ? keyField[2] : 0;
    key = characterPress(code, shifted, base, state, text);
  }
  key.motion = motion;
  return key;
}

// xterm reports no releases, and its code is the character the key gives with Shift.
KeyPress KittyKeys::otherKeysPress(uint32_t code, uint32_t state) {
  KeyPress key;
  if (!functionalPress(code, state, KeyPress::Motion::Press, key)) {
    key = characterPress(code, 0, 0, state, {});
  }
  return key;
}
