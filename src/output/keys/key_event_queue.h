#pragma once

// Key events a host has made and the device has not yet taken, and the rule for the end of
// input that every host follows: once its input has ended (a file or a pipe at its end, a
// terminal gone), every wait gets an Enter, so that the line being edited is always finished,
// however the input ends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console_host.h"

// One stroke of a key: its press, then its release, both with the key's fields.
std::array<InputEvent, 2> keyStroke(const KeyEvent& key);

class KeyEventQueue {
 public:
  // Queues the press and the release of `key` behind the events already waiting. A key that
  // types its character (typesItsCharacter) joins the run of such keys at the head of the
  // queue while no other event waits behind it, so that it can be taken as its byte.
  void queueStroke(const KeyEvent& key) {
    if (next_ == end_ && textEnd_ < kTextRoom && typesItsCharacter(key)) {
      text_[textEnd_] = key.character;
      textKeys_[textEnd_++] = {key.virtualKeyCode, key.virtualScanCode, key.repeatCount,
                               key.controlKeyState};
      return;
    }
    if (end_ + 2 > capacity_) grow();
    place(key, true);
    place(key, false);
  }
  // Queues one event, a press (keyDown) or a release of `key`: for a host whose keyboard tells
  // the two apart.
  void queue(const KeyEvent& key, bool keyDown) { push(key, keyDown); }
  // The end of input, or a read that failed: queues an Enter. Each later call stands for one
  // more wait after the end and queues one more Enter.
  void finish();
  // True once finish() was called: there is nothing more to read.
  bool ended() const { return ended_; }

  // The events waiting, presses and releases each counted.
  uint32_t pending() const {
    return static_cast<uint32_t>(end_ - next_ + 2 * (textEnd_ - textNext_) -
                                 (releaseNext_ ? 1 : 0));
  }
  bool empty() const { return next_ == end_ && textNext_ == textEnd_; }
  // Takes the oldest event; false when none is waiting.
  bool take(InputEvent& event);
  // Takes up to `capacity` of the oldest events; the number taken.
  uint32_t take(InputEvent* events, uint32_t capacity);
  // Takes up to `capacity` keys that type their character from the head of the queue, as their
  // bytes, each key's press and release at once; the number taken (0 when the oldest event is
  // no such key, or the release of one already half taken).
  uint32_t takeText(uint8_t* bytes, uint32_t capacity);

  // Enter as a key press carries it: the CR byte, no modifier.
  static KeyEvent enterKey();

 private:
  void push(const KeyEvent& key, bool keyDown) {
    if (end_ == capacity_) grow();
    place(key, keyDown);
  }
  // One event behind the others, where there is room for it.
  void place(const KeyEvent& key, bool keyDown) {
    InputEvent& event = events_[end_++];
    event.type = InputEvent::Type::Key;
    event.key = key;
    event.key.keyDown = keyDown;
  }
  void grow();
  uint32_t takeTextEvents(InputEvent* events, uint32_t capacity);
  void noteTextTaken() {
    if (textNext_ == textEnd_) textNext_ = textEnd_ = 0;
  }

  // The events made, oldest first: from next_ up to end_ not yet taken. Once all are taken the
  // storage is used again from its start: a host that reads only when the queue is empty never
  // grows it past one read's events, and no event costs an allocation.
  std::vector<InputEvent> events_;
  size_t capacity_ = 0;  // events_.size()
  size_t next_ = 0;
  size_t end_ = 0;
  bool ended_ = false;  // the input has ended

  // The run of keys that type their character, ahead of every event above: text_[textNext_]
  // to text_[textEnd_ - 1] their bytes, textKeys_ the rest of each key (for a reader of
  // events). Neither is initialised: only what was queued is read.
  struct TextKey {
    uint16_t virtualKeyCode;
    uint16_t virtualScanCode;
    uint16_t repeatCount;
    uint32_t controlKeyState;
  };
  static constexpr size_t kTextRoom = 256;
  std::array<uint8_t, kTextRoom> text_;
  std::array<TextKey, kTextRoom> textKeys_;
  size_t textNext_ = 0;
  size_t textEnd_ = 0;
  bool releaseNext_ = false;  // the key at textNext_ was pressed: its release is next
};
