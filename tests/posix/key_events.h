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
