#pragma once

// Where decoded keys go: each key as the console reports it, with how it moved. A console
// event is a press (keyDown) or a release; a stroke stands for the two, press first.

#include "console/console_host.h"

// A terminal that reports no releases sends a stroke, down and up at once; kitty, once it has
// said that it reports releases, sends the two apart.
enum class KeyMotion : uint8_t { Stroke, Down, Up };

class KeySink {
 public:
  // `key.keyDown` is left to `motion`.
  virtual void take(const KeyEvent& key, KeyMotion motion) = 0;

 protected:
  ~KeySink() = default;
};
