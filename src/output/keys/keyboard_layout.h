#pragma once

// The typing area of a PC keyboard: which key gives which character, on the US layout for Latin
// characters and on the Russian ЙЦУКЕН layout for Cyrillic ones. A key is named by its virtual
// key and scan code, as the Windows console reports it.

#include <cstdint>

namespace KeyboardLayout {

struct Key {
  uint16_t virtualKey = 0;  // 0: no key
  uint16_t scanCode = 0;
  bool shift = false;  // the character needs Shift

  bool operator==(const Key&) const = default;
};

// The key labelled `label` on a US keyboard: a capital letter, a digit, the space or the
// character a punctuation key gives without Shift. No key for any other label.
Key labelled(char label);

// The key, and whether Shift is held, that types `character`; no key when neither layout has
// it. Looked up in a table, not searched.
Key typing(char32_t character);

}  // namespace KeyboardLayout
