#pragma once

// The key sequences of the terminals that tell every key (keyboard_modes.h): kitty's keyboard
// protocol and xterm's modifyOtherKeys, as key presses of a PC keyboard.
//
//   ESC [ code[:shifted[:base]] ; mods[:event] ; text u
//       kitty: a key by its Unicode code point (the unshifted key of the layout in use; the
//       shifted one and the key of the US layout beside it), or by one of kitty's own codes
//       from 57344 on for the keys without a character (the keypad, the modifier and lock
//       keys, F13 on). `mods` is 1 + the modifier bits (Shift 1, Alt 2, Ctrl 4, Super 8,
//       Hyper 16, Meta 32, Caps Lock 64, Num Lock 128); `event` is 1 press, 2 repeat,
//       3 release; `text` the code points the key types, colon-separated.
//   ESC [ 1 ; mods:event X, ESC [ n ; mods:event ~
//       kitty: the cursor keys, Home, End, Insert, Delete, the page keys and F1 to F12 in
//       their classic forms, with an event type.
//   ESC [ ? flags u
//       kitty: the answer to the query for the flags in force.
//   ESC [ 27 ; mods ; code ~
//       xterm's modifyOtherKeys: a key with modifiers by the code point it gives with Shift.
//
// Keys keep the scan codes of their keys on a PC keyboard, the keypad's own included: keypad 6
// is the scan code 0x4D with or without Num Lock, as the grey Right arrow is, which is how
// the console device tells the digits of a code typed with Alt. The grey keys carry the
// enhanced-key flag, the keypad's do not. Typed text becomes its Windows-1251 byte, whatever
// the layout. Once the terminal has said that it reports releases, a press is a key going down
// and its release a key going up; before that (and in xterm, which never tells) a press stands
// for both.

#include <cstddef>
#include <cstdint>

#include "input/control_sequence.h"
#include "input/key_sink.h"

class KittyKeys {
 public:
  // Decodes the control sequence after ESC [ when it is one of those above, with Alt added when
  // an extra Esc came before it, and sends its key to `keys`. False leaves the sequence to the
  // classic decoding.
  bool decode(const ControlSequence& sequence, bool alt, KeySink& keys);

  // True once the terminal has answered that it reports key releases.
  bool releasesReported() const { return releasesReported_; }
  // How many answers to the query for the flags in force have come.
  uint32_t flagsAnswers() const { return flagsAnswers_; }

 private:
  KeyMotion motionOf(uint32_t eventType) const;

  bool releasesReported_ = false;  // the terminal said it reports releases
  uint32_t flagsAnswers_ = 0;
};
