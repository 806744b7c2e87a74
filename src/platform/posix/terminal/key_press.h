#pragma once

// One key press as the console reports it: the Windows virtual key, the keyboard's scan code,
// the character byte in the ANSI code page (Windows-1251; 0 for a key without one) and the
// modifier flags (ControlKey), and how the key moved. The host turns a press into a key-down and
// a key-up event; a terminal that reports releases gives the two apart (kitty_keys.h).

#include <cstdint>

#include "console_host.h"

struct KeyPress {
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  uint8_t character = 0;
  uint32_t modifiers = 0;
  // Press: down and up at once. Down (also a repeat) and Up: one of them, as the terminal said.
  enum class Motion : uint8_t { Press, Down, Up };
  Motion motion = Motion::Press;

  bool operator==(const KeyPress&) const = default;
};

// The keys a terminal names by an escape sequence or a control byte rather than by a character.
enum class NamedKey {
  Up,
  Down,
  Right,
  Left,
  Home,
  End,
  Insert,
  Delete,
  PageUp,
  PageDown,
  Clear,  // keypad 5 with Num Lock off
  Enter,
  KeypadEnter,
  Escape,
  Backspace,
  Tab,
  KeypadDivide,
  KeypadMultiply,
  KeypadMinus,
  KeypadPlus,
  KeypadDecimal,
  Keypad0,  // Keypad0 + d for the digit d, Num Lock on
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  F1,  // F1 + n - 1 for Fn, up to F20
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  F16,
  F17,
  F18,
  F19,
  F20,
};
