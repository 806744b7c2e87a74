#include "key_event_queue.h"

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

void KeyEventQueue::queueStroke(const KeyEvent& key) {
  for (const InputEvent& event : keyStroke(key)) events_.push_back(event);
}

void KeyEventQueue::queueMotion(const KeyEvent& key, bool keyDown) {
  InputEvent event;
  event.type = InputEvent::Type::Key;
  event.key = key;
  event.key.keyDown = keyDown;
  events_.push_back(event);
}

void KeyEventQueue::finish() {
  ended_ = true;
  queueStroke(enterKey());
}

bool KeyEventQueue::take(InputEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

KeyEvent KeyEventQueue::enterKey() {
  KeyEvent key;
  key.virtualKeyCode = VirtualKey::kReturn;
  key.virtualScanCode = ScanCode::kEnter;
  key.character = 13;
  return key;
}
