/*
 * Hands out queued records oldest first: take splits a stroke into press and release, while
 * takeKeys keeps strokes whole and turns runs of typing keys into bytes. Both advance next_ and
 * lower pending_, then noteTaken rewinds an emptied queue. They share releaseNext_, so either can
 * finish a stroke the other split.
 */
#include "keys/key_event_queue.h"

#include <algorithm>

void KeyEventQueue::grow() {
  // Doubling an empty vector gives 0, so firstRoom_ sets the first size: 16, then 32, 64.
  events_.resize(std::max(2 * events_.size(), firstRoom_));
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
  uint32_t count = 0;
  for (; count < capacity && next_ != end_; ++count) {
    const InputEvent& queued = events_[next_].event;
    InputEvent& event = events[count];
    event = queued;
    if (queued.type == InputEvent::Type::KeyStroke) {
      event.type = InputEvent::Type::Key;
      event.key.keyDown = !releaseNext_;
      releaseNext_ = !releaseNext_;
      // next_ stays on the stroke after its press, so with a capacity of 1 the next call returns
      // the release.
      if (releaseNext_) continue;
    }
    ++next_;
  }
  pending_ -= count;
  noteTaken();
  return count;
}

ConsoleHost::Keys KeyEventQueue::takeKeys(InputEvent* events, uint32_t capacity, uint8_t* text,
                                          uint32_t textCapacity) {
  if (next_ == end_) return {};
  if (releaseNext_) return {take(events, std::min(capacity, 1u)), 0};  // a half-taken stroke
  // In locals: a store of a byte of text could change any member, as far as the compiler knows.
  const Queued* const queued = events_.data();
  size_t next = next_;
  const size_t end = end_;
  uint32_t count = 0;
  uint32_t taken = 0;  // presses and releases
  for (; count < capacity && next != end && !queued[next].typing; ++next) {
    const InputEvent& event = queued[next].event;
    taken += event.type == InputEvent::Type::KeyStroke ? 2 : 1;
    events[count++] = event;
  }
  uint32_t typed = 0;
  if (count < capacity) {
    for (; typed < textCapacity && next != end && queued[next].typing; ++next) {
      text[typed++] = queued[next].event.key.character;
    }
  }
  next_ = next;
  // A typed byte stands for a press and a release: one stroke and three bytes subtract 2 + 2 * 3 =
  // 8.
  pending_ -= taken + 2 * typed;
  noteTaken();
  return {count, typed};
}

KeyEvent KeyEventQueue::enterKey() {
  KeyEvent key;
  key.virtualKeyCode = VirtualKey::kReturn;
  key.virtualScanCode = ScanCode::kEnter;
  key.character = 13;
  return key;
}
