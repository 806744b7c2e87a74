/*
 * Queues key strokes as press and release events, handed out oldest first; the end of input
 * travels the same way, as an Enter stroke.
 */
#include "key_event_queue.h"

std::array<InputEvent, 2> keyStroke(const KeyEvent& key) {
  std::array<InputEvent, 2> events{};
  for (InputEvent& event : events) {
    event.type = InputEvent::Type::Key;
    event.key = key;
  }
  // Overwrites whatever keyDown the caller's key held.
  events[0].key.keyDown = true;
  events[1].key.keyDown = false;
  return events;
}

void KeyEventQueue::queueStroke(const KeyEvent& key) {
  for (const InputEvent& event : keyStroke(key)) events_.push_back(event);
}

// Unlike queueStroke, keeps the keyDown that the key came with.
void KeyEventQueue::queue(const KeyEvent& key) {
  InputEvent& event = events_.emplace_back();
  event.type = InputEvent::Type::Key;
  event.key = key;
}

void KeyEventQueue::finish() {
  ended_ = true;
  queueStroke(enterKey());
}

bool KeyEventQueue::take(InputEvent& event) {
  if (empty()) return false;
  event = events_[next_++];
  if (empty()) {
    events_.clear();
    next_ = 0;
  }
  return true;
}

// Leaves keyDown alone, since keyStroke sets it for both events.
KeyEvent KeyEventQueue::enterKey() {
  KeyEvent key;
  key.virtualKeyCode = VirtualKey::kReturn;
  key.virtualScanCode = ScanCode::kEnter;
  key.character = 13;
  return key;
}
