#pragma once

// Standard input that is no console, read as typed keys. A pipe, a file or NUL gives bytes, not
// key events; each byte becomes the press and the release of a key, so that the console device
// reads it as it reads the keyboard.
//
//   CR or LF       Enter (a CR LF pair is one Enter, even when a read ends between the two:
//                  StreamLineEnds, which the terminal host's reading of a stream follows too)
//   BS, Tab, Esc   their keys
//   any other byte a key the host cannot name (virtual-key 0, scan code 0) typing that byte
//
// The bytes are the program's own code page (Windows-1251) and are passed on as they are. The
// end of input finishes the line as Enter would, and so does every wait after it
// (KeyEventQueue).
//
// Nothing here reads or waits; the host reads the bytes and hands them over.

#include <cstddef>
#include <cstdint>

#include "console/console_host.h"
#include "keys/key_event_queue.h"
#include "keys/stream_line_ends.h"

class ByteInput {
 public:
  // Queues the keys of `count` bytes behind those already waiting.
  void feed(const uint8_t* bytes, size_t count);
  // The end of input, or a read that failed: queues an Enter. Each later call stands for one
  // more wait after the end and queues one more Enter.
  void finish();
  // True once finish() was called: there is nothing more to read.
  bool ended() const { return keys_.ended(); }

  // The events waiting, presses and releases each counted.
  uint32_t pending() const { return keys_.pending(); }
  // Takes the oldest event; false when none is waiting.
  bool take(InputEvent& event) { return keys_.take(event); }

 private:
  void byteKey(uint8_t byte);
  void queueKey(uint16_t virtualKey, uint16_t scanCode, uint8_t character);

  KeyEventQueue keys_;       // key events made and not yet taken
  StreamLineEnds lineEnds_;  // which CR and LF bytes end a line
};
