#pragma once

// Which key of a PC keyboard gives what a terminal sends: the virtual key, scan code and
// character byte of the named keys, of the control bytes and of typed characters (on the US
// layout for Latin characters, on the Russian ЙЦУКЕН layout for Cyrillic ones); the keys of the
// control sequences by introducer, final byte and number; and the modifier parameter of xterm
// and of kitty.

#include <cstdint>
#include <span>

#include "console_host.h"
#include "named_key.h"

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
// The whole table, for its tests.
std::span<const SequenceEntry> sequences();
// The key of a sequence with the modifiers its form stands for; false for one that is no key.
bool sequenceKey(Introducer introducer, uint8_t final, uint32_t number, NamedKey& key,
                 uint32_t& modifiers);
// True when some classic key sequence ends in `final` after ESC [.
bool isCsiKeyFinal(uint8_t final);

}  // namespace KeyTable
