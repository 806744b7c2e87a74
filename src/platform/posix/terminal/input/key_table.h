#pragma once

// Which key of a PC keyboard gives what a terminal sends: the virtual key, scan code and
// character byte of the named keys, of the control bytes and of typed characters (on the US
// layout for Latin characters, on the Russian ЙЦУКЕН layout for Cyrillic ones); the keys of the
// control sequences by introducer, final byte and number; and the modifier parameter of xterm
// and of kitty.

#include <cstdint>

#include "console/console_host.h"
#include "input/named_key.h"

namespace KeyTable {

// A named key with the given modifiers; the cursor-block keys, keypad Enter and keypad / are
// enhanced keys.
KeyEvent named(NamedKey key, uint32_t modifiers = 0);

// A control byte as typed: 0 to 31 and 127. 8 and 127 are Backspace, 9 Tab, 13 Enter, 10
// Ctrl+Enter, 27 Esc, 1 to 26 the Ctrl+letter keys. Bytes 32 to 126 give no control key (a
// key with no virtual key and no character).
KeyEvent control(uint8_t byte);

// A typed character: the key that gives it and its Windows-1251 byte (0 when that page lacks
// the character). Characters not on either layout come from no particular key.
KeyEvent typed(char32_t character);

// The modifier parameter of a key sequence is 1 + the modifier bits. xterm's bits are Shift 1,
// Alt 2, Ctrl 4, Meta 8; kitty's Shift 1, Alt 2, Ctrl 4, Super 8, Hyper 16, Meta 32, Caps Lock
// 64, Num Lock 128. Meta counts as Alt; Super and Hyper have no console flag.
enum class ModifierBits { Xterm, Kitty };
uint32_t modifiers(uint32_t parameter, ModifierBits bits);

// How a key sequence begins: ESC [ (CSI), ESC O (SS3), or the Linux console's ESC [ [.
enum class Introducer : uint8_t { Csi = 1, Ss3 = 2, LinuxConsole = 4 };

// One key sequence of the classic forms: the introducers it comes with (a set of Introducer
// bits), its final byte, its number (the first parameter; 0 for the letter forms, which also
// come as 1), the key, and the modifiers the form itself stands for (Shift+Tab's "Esc [ Z").
// rxvt's finals "$", "^" and "@" stand for "~" with Shift, Ctrl and both.
struct SequenceEntry {
  uint8_t introducers;
  uint8_t final;
  uint16_t number;
  NamedKey key;
  uint32_t modifiers;
};
inline constexpr uint8_t kCsiForm = static_cast<uint8_t>(Introducer::Csi);
inline constexpr uint8_t kSs3Form = static_cast<uint8_t>(Introducer::Ss3);
inline constexpr uint8_t kLinuxForm = static_cast<uint8_t>(Introducer::LinuxConsole);

// The table: xterm, VT220, the Linux console, rxvt and kitty's classic forms. The letter forms come
// after both introducers ("Esc [ A", "Esc O A"); the application keypad only after Esc O; rxvt
// marks Shift with a small letter after Esc [ and Ctrl with one after Esc O.
inline constexpr SequenceEntry kSequences[] = {
    {kCsiForm | kSs3Form, 'A', 0, NamedKey::Up, 0},
    {kCsiForm | kSs3Form, 'B', 0, NamedKey::Down, 0},
    {kCsiForm | kSs3Form, 'C', 0, NamedKey::Right, 0},
    {kCsiForm | kSs3Form, 'D', 0, NamedKey::Left, 0},
    {kCsiForm | kSs3Form, 'E', 0, NamedKey::Clear, 0},
    {kCsiForm | kSs3Form, 'F', 0, NamedKey::End, 0},
    {kCsiForm | kSs3Form, 'H', 0, NamedKey::Home, 0},
    {kCsiForm | kSs3Form, 'P', 0, NamedKey::F1, 0},
    {kCsiForm | kSs3Form, 'Q', 0, NamedKey::F2, 0},
    {kCsiForm | kSs3Form, 'R', 0, NamedKey::F3, 0},
    {kCsiForm | kSs3Form, 'S', 0, NamedKey::F4, 0},
    {kCsiForm, 'Z', 0, NamedKey::Tab, ControlKey::kShift},
    {kCsiForm, 'a', 0, NamedKey::Up, ControlKey::kShift},  // rxvt's Shift and Ctrl arrows
    {kCsiForm, 'b', 0, NamedKey::Down, ControlKey::kShift},
    {kCsiForm, 'c', 0, NamedKey::Right, ControlKey::kShift},
    {kCsiForm, 'd', 0, NamedKey::Left, ControlKey::kShift},
    {kSs3Form, 'a', 0, NamedKey::Up, ControlKey::kLeftCtrl},
    {kSs3Form, 'b', 0, NamedKey::Down, ControlKey::kLeftCtrl},
    {kSs3Form, 'c', 0, NamedKey::Right, ControlKey::kLeftCtrl},
    {kSs3Form, 'd', 0, NamedKey::Left, ControlKey::kLeftCtrl},
    {kSs3Form, 'I', 0, NamedKey::Tab, 0},  // the keypad's Tab
    {kSs3Form, 'M', 0, NamedKey::KeypadEnter, 0},
    {kSs3Form, 'X', 0, NamedKey::KeypadEqual, 0},
    {kSs3Form, 'j', 0, NamedKey::KeypadMultiply, 0},
    {kSs3Form, 'k', 0, NamedKey::KeypadPlus, 0},
    {kSs3Form, 'm', 0, NamedKey::KeypadMinus, 0},
    {kSs3Form, 'n', 0, NamedKey::KeypadDecimal, 0},
    {kSs3Form, 'o', 0, NamedKey::KeypadDivide, 0},
    {kSs3Form, 'p', 0, NamedKey::Keypad0, 0},
    {kSs3Form, 'q', 0, NamedKey::Keypad1, 0},
    {kSs3Form, 'r', 0, NamedKey::Keypad2, 0},
    {kSs3Form, 's', 0, NamedKey::Keypad3, 0},
    {kSs3Form, 't', 0, NamedKey::Keypad4, 0},
    {kSs3Form, 'u', 0, NamedKey::Keypad5, 0},
    {kSs3Form, 'v', 0, NamedKey::Keypad6, 0},
    {kSs3Form, 'w', 0, NamedKey::Keypad7, 0},
    {kSs3Form, 'x', 0, NamedKey::Keypad8, 0},
    {kSs3Form, 'y', 0, NamedKey::Keypad9, 0},
    {kLinuxForm, 'A', 0, NamedKey::F1, 0},
    {kLinuxForm, 'B', 0, NamedKey::F2, 0},
    {kLinuxForm, 'C', 0, NamedKey::F3, 0},
    {kLinuxForm, 'D', 0, NamedKey::F4, 0},
    {kLinuxForm, 'E', 0, NamedKey::F5, 0},
    {kCsiForm, '~', 1, NamedKey::Home, 0},
    {kCsiForm, '~', 2, NamedKey::Insert, 0},
    {kCsiForm, '~', 3, NamedKey::Delete, 0},
    {kCsiForm, '~', 4, NamedKey::End, 0},
    {kCsiForm, '~', 5, NamedKey::PageUp, 0},
    {kCsiForm, '~', 6, NamedKey::PageDown, 0},
    {kCsiForm, '~', 7, NamedKey::Home, 0},
    {kCsiForm, '~', 8, NamedKey::End, 0},
    {kCsiForm, '~', 11, NamedKey::F1, 0},
    {kCsiForm, '~', 12, NamedKey::F2, 0},
    {kCsiForm, '~', 13, NamedKey::F3, 0},
    {kCsiForm, '~', 14, NamedKey::F4, 0},
    {kCsiForm, '~', 15, NamedKey::F5, 0},
    {kCsiForm, '~', 17, NamedKey::F6, 0},
    {kCsiForm, '~', 18, NamedKey::F7, 0},
    {kCsiForm, '~', 19, NamedKey::F8, 0},
    {kCsiForm, '~', 20, NamedKey::F9, 0},
    {kCsiForm, '~', 21, NamedKey::F10, 0},
    {kCsiForm, '~', 23, NamedKey::F11, 0},
    {kCsiForm, '~', 24, NamedKey::F12, 0},
    {kCsiForm, '~', 25, NamedKey::F13, 0},
    {kCsiForm, '~', 26, NamedKey::F14, 0},
    {kCsiForm, '~', 28, NamedKey::F15, 0},
    {kCsiForm, '~', 29, NamedKey::F16, 0},
    {kCsiForm, '~', 31, NamedKey::F17, 0},
    {kCsiForm, '~', 32, NamedKey::F18, 0},
    {kCsiForm, '~', 33, NamedKey::F19, 0},
    {kCsiForm, '~', 34, NamedKey::F20, 0},
    {kCsiForm, '~', 57427, NamedKey::Clear, 0},  // kitty's keypad 5 without Num Lock
};

// The key of a sequence with the modifiers its form stands for; false for one that is no key.
bool sequenceKey(Introducer introducer, uint8_t final, uint32_t number, NamedKey& key,
                 uint32_t& modifiers);
// True when some classic key sequence ends in `final` after ESC [.
bool isCsiKeyFinal(uint8_t final);

}  // namespace KeyTable
