#pragma once

// The key events a decoder sends, and a short way to write the ones a test expects: a key as
// the console reports it (virtual key, scan code, Windows-1251 character, modifier flags) and
// how it moved; a stroke stands for its press and its release.

#include <cstdio>
#include <string>
#include <vector>

#include "input/key_decoder.h"
#include "input/key_sink.h"

// Feeds `count` bytes to the decoder, one at a time, as a host's read loop does.
inline void feedBytes(KeyDecoder& decoder, const uint8_t* bytes, size_t count, KeySink& keys) {
  for (size_t i = 0; i < count; ++i) decoder.feedByte(bytes[i], keys);
}

// The events of the keys, a stroke as its press and its release.
struct KeyEvents final : KeySink {
  std::vector<KeyEvent> events;
  void take(const KeyEvent& key, KeyMotion motion) override {
    events.push_back(key);
    events.back().keyDown = motion != KeyMotion::Up;
    if (motion == KeyMotion::Stroke) {
      events.push_back(key);
      events.back().keyDown = false;
    }
  }
};

struct Key {
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  uint8_t character = 0;
  uint32_t modifiers = 0;
  KeyMotion motion = KeyMotion::Stroke;
};

// The modifier flags, and the keys as a Windows console reports them: virtual key, scan code,
// character byte in Windows-1251, modifier flags.
inline constexpr uint32_t kShift = ControlKey::kShift;
inline constexpr uint32_t kCtrl = ControlKey::kLeftCtrl;
inline constexpr uint32_t kAlt = ControlKey::kLeftAlt;
inline constexpr uint32_t kEnhanced = ControlKey::kEnhancedKey;

inline constexpr Key kLetterA{'A', 0x1E, 'a', 0};
inline constexpr Key kEnter{0x0D, 0x1C, 13, 0};
inline constexpr Key kEsc{0x1B, 0x01, 27, 0};
inline constexpr Key kBackspaceKey{0x08, 0x0E, 8, 0};
inline constexpr Key kTabKey{0x09, 0x0F, 9, 0};
inline constexpr Key kUp{0x26, 0x48, 0, kEnhanced};
inline constexpr Key kDown{0x28, 0x50, 0, kEnhanced};
inline constexpr Key kRight{0x27, 0x4D, 0, kEnhanced};
inline constexpr Key kLeft{0x25, 0x4B, 0, kEnhanced};
inline constexpr Key kHome{0x24, 0x47, 0, kEnhanced};
inline constexpr Key kEnd{0x23, 0x4F, 0, kEnhanced};
inline constexpr Key kInsert{0x2D, 0x52, 0, kEnhanced};
inline constexpr Key kDeleteKey{0x2E, 0x53, 0, kEnhanced};
inline constexpr Key kPageUp{0x21, 0x49, 0, kEnhanced};
inline constexpr Key kPageDown{0x22, 0x51, 0, kEnhanced};
inline constexpr Key kF1{0x70, 0x3B, 0, 0};

inline std::vector<KeyEvent> eventsOf(const std::vector<Key>& keys) {
  KeyEvents sent;
  for (const Key& key : keys) {
    KeyEvent event;
    event.virtualKeyCode = key.virtualKey;
    event.virtualScanCode = key.scanCode;
    event.character = key.character;
    event.controlKeyState = key.modifiers;
    sent.take(event, key.motion);
  }
  return sent.events;
}

// One line an event; "nothing" for none.
inline std::string describeEvents(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& e : events) {
    char one[80];
    std::snprintf(one, sizeof one, "{%s vk %02X, scan %02X, char %d, state %03X}\n",
                  e.keyDown ? "down" : "up", e.virtualKeyCode, e.virtualScanCode, e.character,
                  e.controlKeyState);
    text += one;
  }
  return text.empty() ? "nothing" : text;
}

inline std::string describe(const std::vector<Key>& keys) {
  return describeEvents(eventsOf(keys));
}
