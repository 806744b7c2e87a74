/*
 * Serves key events from a vector between next_ and end_; taking moves an index and erases
 * nothing.
 */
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
  // Sizes run 0, 16, 48: the 16 lets an empty vector grow, with room for a whole stroke.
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
  const uint32_t count = std::min(pending(), capacity);
  std::copy_n(events_.begin() + static_cast<std::ptrdiff_t>(next_), count, events);
  next_ += count;
  // With events 0 to 2 waiting and capacity 2, next_ stops at 2; the next call takes the last and
  // rewinds both indices.
  if (next_ == end_) next_ = end_ = 0;
  return count;
}

KeyEvent KeyEventQueue::enterKey() {
  KeyEvent key;
  key.virtualKeyCode = VirtualKey::kReturn;
  key.virtualScanCode = ScanCode::kEnter;
  key.character = 13;
  return key;
}
