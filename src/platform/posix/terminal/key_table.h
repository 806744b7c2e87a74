#pragma once

// Which key of a PC keyboard gives what a terminal sends: the virtual key, scan code and
// character byte of the named keys, of the control bytes and of typed characters (on the US
// layout for Latin characters, on the Russian ЙЦУКЕН layout for Cyrillic ones).

#include <cstdint>

#include "key_press.h"

namespace KeyTable {

// A named key with the given modifiers; the cursor-block keys, keypad Enter and keypad / are
// enhanced keys.
KeyPress named(NamedKey key, uint32_t modifiers = 0);

// A control byte as typed: 0 to 31 and 127. 8 and 127 are Backspace, 9 Tab, 13 Enter, 10
// Ctrl+Enter, 27 Esc, 1 to 26 the Ctrl+letter keys. Bytes 32 to 126 give no control key (a
// press with no key and no character).
KeyPress control(uint8_t byte);

// A typed character: the key that gives it and its Windows-1251 byte (0 when that page lacks
// the character). Characters not on either layout come from no particular key.
KeyPress typed(char32_t character);

}  // namespace KeyTable
