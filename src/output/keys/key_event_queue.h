#pragma once

// Key events a host has made and the device has not yet taken, and the rule for the end of
// input that every host follows: once its input has ended (a file or a pipe at its end, a
// terminal gone), every wait gets an Enter, so that the line being edited is always finished,
// however the input ends.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console_host.h"

class KeyEventQueue {
 public:
  // `firstRoom`: the events the storage takes when first made (it grows as needed), as many as
  // the host expects to read at once.
  explicit KeyEventQueue(size_t firstRoom = 16) : firstRoom_(firstRoom) {}

  // Queues the press and the release of `key` behind the events already waiting, as one
  // record (a KeyStroke).
  void queueStroke(const KeyEvent& key) {
    push(key, InputEvent::Type::KeyStroke, true, typesItsCharacter(key));
    pending_ += 2;
  }
  // Queues one event, a press (keyDown) or a release of `key`: for a host whose keyboard tells
  // the two apart.
  void queue(const KeyEvent& key, bool keyDown) {
    push(key, InputEvent::Type::Key, keyDown, false);
    ++pending_;
  }
  // The end of input, or a read that failed: queues an Enter. Each later call stands for one
  // more wait after the end and queues one more Enter.
  void finish();
  // True once finish() was called: there is nothing more to read.
  bool ended() const { return ended_; }

  // The events waiting, presses and releases each counted.
  uint32_t pending() const { return pending_; }
  bool empty() const { return next_ == end_; }
  // Takes the oldest event; false when none is waiting.
  bool take(InputEvent& event);
  // Takes up to `capacity` of the oldest events, a stroke as its press and its release; the
  // number taken.
  uint32_t take(InputEvent* events, uint32_t capacity);
  // What a line editor takes (ConsoleHost::takeKeys): the events up to the first key that
  // types its character, a stroke as one record, then the run of such keys as their bytes.
  ConsoleHost::Keys takeKeys(InputEvent* events, uint32_t capacity, uint8_t* text,
                             uint32_t textCapacity);

  // Enter as a key press carries it: the CR byte, no modifier.
  static KeyEvent enterKey();

 private:
  void grow();
  void push(const KeyEvent& key, InputEvent::Type type, bool keyDown, bool typing) {
    if (end_ == capacity_) grow();
    Queued& queued = events_[end_++];
    queued.event.type = type;
    queued.event.key = key;
    queued.event.key.keyDown = keyDown;
    queued.typing = typing;
  }
  void noteTaken() {
    if (next_ == end_) next_ = end_ = 0;
  }

  struct Queued {
    InputEvent event;
    bool typing;  // a stroke of a key that only types its character (typesItsCharacter)
  };
  // The events made, oldest first: from next_ up to end_ not yet taken. Once all are taken the
  // storage is used again from its start: a host that reads only when the queue is empty never
  // grows it past one read's events, and no event costs an allocation.
  std::vector<Queued> events_;
  size_t capacity_ = 0;  // events_.size()
  size_t firstRoom_;
  size_t next_ = 0;
  size_t end_ = 0;
  uint32_t pending_ = 0;      // presses and releases waiting
  bool releaseNext_ = false;  // the stroke at next_ was taken as its press: its release is next
  bool ended_ = false;        // the input has ended
};
