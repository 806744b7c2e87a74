#include "keys/key_event_queue.h"

#include <algorithm>

std::array<InputEvent, 2> keyStroke(const KeyEvent& key) {
  std::array<InputEvent, 2> events{};
  for (InputEvent& event : events) {
    event.type = InputEvent::Type::Key;
    event.key = key;
  }
  events[0].key.keyDown = true;
  events[1].key.keyDown = false;
  return events;
}

void KeyEventQueue::grow() {
  events_.resize(2 * events_.size() + 16);
  capacity_ = events_.size();
}

void KeyEventQueue::finish() {
  ended_ = true;
  queueStroke(enterKey());
}

bool KeyEventQueue::take(InputEvent& event) {
  return take(&event, 1) == 1;
}

uint32_t KeyEventQueue::take(InputEvent* events, uint32_t capacity) {
  const uint32_t fromText = takeTextEvents(events, capacity);
  if (textNext_ != textEnd_) return fromText;
  const uint32_t count = std::min(static_cast<uint32_t>(end_ - next_), capacity - fromText);
  std::copy_n(events_.begin() + static_cast<std::ptrdiff_t>(next_), count, events + fromText);
  next_ += count;
  if (next_ == end_) next_ = end_ = 0;
  return fromText + count;
}

// The run of typing keys as their events: each key's press, then its release.
uint32_t KeyEventQueue::takeTextEvents(InputEvent* events, uint32_t capacity) {
  uint32_t count = 0;
  while (count < capacity && textNext_ != textEnd_) {
    InputEvent& event = events[count++];
    event.type = InputEvent::Type::Key;
    const TextKey& key = textKeys_[textNext_];
    event.key = {!releaseNext_,       key.repeatCount,  key.virtualKeyCode,
                 key.virtualScanCode, text_[textNext_], key.controlKeyState};
    if (releaseNext_) ++textNext_;
    releaseNext_ = !releaseNext_;
  }
  noteTextTaken();
  return count;
}

uint32_t KeyEventQueue::takeText(uint8_t* bytes, uint32_t capacity) {
  if (releaseNext_) return 0;
  const auto count = static_cast<uint32_t>(std::min<size_t>(textEnd_ - textNext_, capacity));
  std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(textNext_), count, bytes);
  textNext_ += count;
  noteTextTaken();
  return count;
}

KeyEvent KeyEventQueue::enterKey() {
  KeyEvent key;
  key.virtualKeyCode = VirtualKey::kReturn;
  key.virtualScanCode = ScanCode::kEnter;
  key.character = 13;
  return key;
}
