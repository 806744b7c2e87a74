#pragma once

// Where decoded keys go: each as the console reports it, a press (keyDown) and a release as two
// events.

#include "console_host.h"

class KeySink {
 public:
  virtual void take(const KeyEvent& event) = 0;

 protected:
  ~KeySink() = default;
};

// How a key moved. A terminal that reports no releases sends a stroke, down and up at once;
// kitty, once it has said that it reports releases, sends the two apart.
enum class KeyMotion : uint8_t { Stroke, Down, Up };

inline void sendKey(KeySink& sink, KeyEvent key, KeyMotion motion) {
  key.keyDown = motion != KeyMotion::Up;
  sink.take(key);
  if (motion == KeyMotion::Stroke) {
    key.keyDown = false;
    sink.take(key);
  }
}
