#include "platform/win32/byte_input.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kEscape = 27;

// Scan codes of the keys a byte can name, as a console reports them.
constexpr uint16_t kEnterScanCode = 0x1C;
constexpr uint16_t kBackspaceScanCode = 0x0E;
constexpr uint16_t kTabScanCode = 0x0F;
constexpr uint16_t kEscapeScanCode = 0x01;

}  // namespace

void ByteInput::feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) byteKey(bytes[i]);
}

void ByteInput::finish() {
  ended_ = true;
  afterCarriageReturn_ = false;
  queueKey(VirtualKey::kReturn, kEnterScanCode, kCarriageReturn);
}

bool ByteInput::take(InputEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

// Enter carries the CR byte whichever line end it came from: CR is what finishes a line.
void ByteInput::byteKey(uint8_t byte) {
  const bool pairedLineFeed = afterCarriageReturn_ && byte == kLineFeed;
  afterCarriageReturn_ = byte == kCarriageReturn;
  if (pairedLineFeed) return;

  switch (byte) {
    case kCarriageReturn:
    case kLineFeed: queueKey(VirtualKey::kReturn, kEnterScanCode, kCarriageReturn); break;
    case kBackspace: queueKey(VirtualKey::kBack, kBackspaceScanCode, byte); break;
    case kTab: queueKey(VirtualKey::kTab, kTabScanCode, byte); break;
    case kEscape: queueKey(VirtualKey::kEscape, kEscapeScanCode, byte); break;
    default: queueKey(0, 0, byte); break;
  }
}

// A key is pressed and released, as on a console; no modifier is held.
void ByteInput::queueKey(uint16_t virtualKey, uint16_t scanCode, uint8_t character) {
  InputEvent event;
  event.type = InputEvent::Type::Key;
  event.key.keyDown = true;
  event.key.repeatCount = 1;
  event.key.virtualKeyCode = virtualKey;
  event.key.virtualScanCode = scanCode;
  event.key.character = character;
  event.key.controlKeyState = 0;
  events_.push_back(event);
  event.key.keyDown = false;
  events_.push_back(event);
}
