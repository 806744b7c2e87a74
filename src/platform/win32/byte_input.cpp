#include "win32/byte_input.h"

#include "console/control_bytes.h"

void ByteInput::feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) byteKey(bytes[i]);
}

void ByteInput::finish() {
  lineEnds_.reset();
  keys_.finish();
}

// Enter carries the CR byte whichever line end it came from: CR is what finishes a line.
void ByteInput::byteKey(uint8_t byte) {
  switch (lineEnds_.read(byte)) {
    case StreamLineEnds::Meaning::RestOfPair: return;
    case StreamLineEnds::Meaning::LineEnd: keys_.queueStroke(KeyEventQueue::enterKey()); return;
    case StreamLineEnds::Meaning::Other: break;
  }
  switch (byte) {
    case kBackspace: queueKey(VirtualKey::kBack, ScanCode::kBackspace, byte); break;
    case kTab: queueKey(VirtualKey::kTab, ScanCode::kTab, byte); break;
    case kEscape: queueKey(VirtualKey::kEscape, ScanCode::kEscape, byte); break;
    default: queueKey(0, 0, byte); break;
  }
}

// A key is pressed and released, as on a console; no modifier is held.
void ByteInput::queueKey(uint16_t virtualKey, uint16_t scanCode, uint8_t character) {
  KeyEvent key;
  key.virtualKeyCode = virtualKey;
  key.virtualScanCode = scanCode;
  key.character = character;
  keys_.queueStroke(key);
}
