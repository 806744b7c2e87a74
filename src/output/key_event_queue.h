#pragma once

// Key events a host has made and the device has not yet taken, and the rule for the end of
// input that every host follows: once its input has ended (a file or a pipe at its end, a
// terminal gone), every wait gets an Enter, so that the line being edited is always finished,
// however the input ends.

#include <array>
#include <cstdint>
#include <deque>

#include "console_host.h"

// One stroke of a key: its press, then its release, both with the key's fields.
std::array<InputEvent, 2> keyStroke(const KeyEvent& key);

class KeyEventQueue {
 public:
  // Queues the press and the release of `key` behind the events already waiting.
  void queueStroke(const KeyEvent& key);
  // Queues the press alone (keyDown) or the release alone of `key`: for a host whose keyboard
  // tells the two apart.
  void queueMotion(const KeyEvent& key, bool keyDown);
  // The end of input, or a read that failed: queues an Enter. Each later call stands for one
  // more wait after the end and queues one more Enter.
  void finish();
  // True once finish() was called: there is nothing more to read.
  bool ended() const { return ended_; }

  // The events waiting, presses and releases each counted.
  uint32_t pending() const { return static_cast<uint32_t>(events_.size()); }
  bool empty() const { return events_.empty(); }
  // Takes the oldest event; false when none is waiting.
  bool take(InputEvent& event);

  // Enter as a key press carries it: the CR byte, no modifier.
  static KeyEvent enterKey();

 private:
  std::deque<InputEvent> events_;  // made and not yet taken, oldest first
  bool ended_ = false;             // the input has ended
};
