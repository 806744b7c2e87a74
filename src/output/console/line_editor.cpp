#include "console/console_device.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/control_bytes.h"

// The line editor of ConsoleDevice: key events from the host, through the key table, to the
// line and its echo. The editor overtypes; it never inserts.

namespace {

constexpr uint8_t kCtrlS = 19;
constexpr uint8_t kCtrlY = 25;
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kSlash = 47;

constexpr uint32_t kAltKeys = ControlKey::kLeftAlt | ControlKey::kRightAlt;
constexpr uint32_t kCtrlKeys = ControlKey::kLeftCtrl | ControlKey::kRightCtrl;

// The digit a keypad key stands for while Alt is held, by its scan code; the grey cursor-block
// keys share these scan codes and count too. -1 for any other key.
int keypadDigitOf(uint16_t scanCode) {
  for (int digit = 0; digit < 10; ++digit) {
    if (ScanCode::kKeypadDigit[digit] == scanCode) return digit;
  }
  return -1;
}

bool isCursorKey(uint16_t virtualKey) {
  return virtualKey == VirtualKey::kHome || virtualKey == VirtualKey::kLeft ||
         virtualKey == VirtualKey::kRight || virtualKey == VirtualKey::kEnd;
}

}  // namespace

// ---- The line editor ----

// Code page 1251 stays in force for the whole line, the waiting included. Only Enter
// finishes a line: there is no time-out and no end-of-input key.
//
// Before each key the console's cursor is set where the line goes on, but only when it is not
// standing there already (cell writes never move it): a key that echoes nothing, such as a byte
// beyond the 254th, costs no console call.
std::span<const uint8_t> ConsoleDevice::readLine() {
  const uint32_t notedCodePage = host_.outputCodePage();
  host_.setOutputCodePage(kTextCodePage);
  loadCursor();
  lineCursor = 0;
  lineLength = 0;

  storeCursor();
  storedCursor = cursor;
  bool finished = false;
  while (!finished) {
    if (lineCursor > lineLength) lineLength = lineCursor;
    finished = actOn(nextKey());
  }

  host_.setOutputCodePage(notedCodePage);
  lineCursor = 0;  // the input stream reads the line from its first byte
  storeCursor();
  return {lineBuffer, static_cast<size_t>(lineLength)};
}

// The events waiting are taken as the host hands them over (a console one at a time, the
// terminal host all it has read), a run of keys that only type their character perhaps as
// their bytes; when none is waiting, a pause and another look.
int ConsoleDevice::nextKey() {
  for (;;) {
    if (nextEvent_ == takenEvents_) {
      if (typedLength_ > 0) return kTypedText;  // the text that came after the events
      storeCursorIfMoved();
      nextEvent_ = 0;
      const ConsoleHost::Keys taken =
          host_.takeKeys(events_, kEventBatch, typed_, static_cast<uint32_t>(sizeof typed_));
      takenEvents_ = taken.events;
      typedLength_ = taken.textBytes;
      if (takenEvents_ == 0 && typedLength_ == 0) host_.pause();
      continue;
    }
    const InputEvent& event = events_[nextEvent_++];
    if (event.type == InputEvent::Type::Other) continue;
    const int key = editorKeyOf(event.key);
    if (key != kNoKey) return key;
    // A stroke's release counts for Alt alone (editorKeyOf): it delivers the composed byte.
    if (event.type == InputEvent::Type::KeyStroke &&
        event.key.virtualKeyCode == VirtualKey::kMenu) {
      KeyEvent release = event.key;
      release.keyDown = false;
      const int composed = editorKeyOf(release);
      if (composed != kNoKey) return composed;
    }
  }
}

// Only presses count, with one exception: releasing Alt delivers the byte composed on the
// keypad while it was held. The console puts that byte into the release event as well; it is
// typed once, from the composed code, and never again from the event's own character.
int ConsoleDevice::editorKeyOf(const KeyEvent& key) {
  const uint32_t state = key.controlKeyState;
  const uint16_t virtualKey = key.virtualKeyCode;

  if (!key.keyDown) {
    if (virtualKey != VirtualKey::kMenu) return kNoKey;
    const uint8_t composed = altCode_;
    altCode_ = 0;
    return composed;  // 0 is no key
  }
  if (isModifierKey(virtualKey)) return kNoKey;

  if ((state & (kAltKeys | kCtrlKeys)) != 0) {
    if ((state & kAltKeys) != 0) {
      const int digit = keypadDigitOf(key.virtualScanCode);
      if (digit >= 0) {
        altCode_ = static_cast<uint8_t>((altCode_ * 10 + digit) % 256);
        return kNoKey;
      }
    }
    if ((state & kCtrlKeys) != 0 &&
        (isCursorKey(virtualKey) || virtualKey == VirtualKey::kDivide)) {
      return kNoKey;
    }
    // The left Alt key with anything else gives nothing; the right one (AltGr) may give a
    // character of the keyboard layout.
    if ((state & ControlKey::kLeftAlt) != 0) return kNoKey;
  }
  // Shift+Tab is a key without a character, though the console reports the Tab byte for it.
  if (virtualKey == VirtualKey::kTab && (state & ControlKey::kShift) != 0) return kNoKey;

  switch (virtualKey) {
    // Some consoles (wine's) report Esc without its character.
    case VirtualKey::kEscape: return key.character != 0 ? key.character : kEscape;
    case VirtualKey::kHome: return kHomeKey;
    case VirtualKey::kLeft: return kLeftKey;
    case VirtualKey::kRight: return kRightKey;
    case VirtualKey::kEnd: return kEndKey;
    case VirtualKey::kDivide: return kSlash;
    default: return key.character;  // 0 is no key
  }
}

// The key table. Every echo goes through putChar, so it wraps and scrolls like any output.
bool ConsoleDevice::actOn(int key) {
  switch (key) {
    case kCarriageReturn: finishLine(); return true;
    case kBackspace:
    case kCtrlS: erase(); break;
    case kEscape:
    case kCtrlY: eraseWholeLine(); break;
    case kCtrlZ: break;
    case kHomeKey: echoBack(lineCursor); break;
    case kLeftKey:
      if (lineCursor > 0) echoBack(1);
      break;
    case kRightKey:
      if (lineCursor < lineLength) echoForward(1);
      break;
    case kEndKey: echoForward(lineLength - lineCursor); break;
    case kTypedText: typeText(typed_, std::exchange(typedLength_, 0)); break;
    default: typeByte(static_cast<uint8_t>(key)); break;
  }
  return false;
}

// CR LF goes behind the whole line, wherever the cursor stands.
void ConsoleDevice::finishLine() {
  putChar(kCarriageReturn);
  putChar(kLineFeed);
  lineBuffer[lineLength] = kCarriageReturn;
  lineBuffer[lineLength + 1] = kLineFeed;
  lineLength += 2;
}

// Only at the end of the line; inside it, nothing.
void ConsoleDevice::erase() {
  if (lineCursor <= 0 || lineCursor != lineLength) return;
  putChar(kBackspace);
  putChar(kSpace);
  putChar(kBackspace);
  --lineCursor;
  --lineLength;
}

void ConsoleDevice::eraseWholeLine() {
  echoForward(lineLength - lineCursor);
  while (lineLength > 0) erase();
}

// The next `count` bytes of the line echoed again, as one run of text.
void ConsoleDevice::echoForward(int32_t count) {
  putText(lineBuffer + lineCursor, static_cast<uint32_t>(count));
  lineCursor += count;
}

// `count` backspaces echoed. The echoed backspace stops at the window's left column: on a
// wrapped line the screen cursor stays in its row while the line cursor goes on back. Inside
// the window that is one subtraction; a cursor outside it takes them one at a time, as putChar
// does.
void ConsoleDevice::echoBack(int32_t count) {
  lineCursor -= count;
  if (cursorInWindow()) {
    cursor.column -= std::min(static_cast<uint32_t>(count), cursor.column - window.left);
    return;
  }
  for (int32_t i = 0; i < count; ++i) putChar(kBackspace);
}

// The editor overtypes; it never inserts. Bytes beyond the 254th are dropped without echo.
void ConsoleDevice::typeByte(uint8_t byte) {
  if (lineCursor >= kMaxLineBytes) return;
  lineBuffer[lineCursor++] = byte;
  putChar(byte);
}

// Keys that only type their character, as typeByte types each: as many as there is room for,
// echoed as one run.
void ConsoleDevice::typeText(const uint8_t* bytes, uint32_t count) {
  const auto room = static_cast<uint32_t>(kMaxLineBytes - std::min(lineCursor, kMaxLineBytes));
  const uint32_t typed = std::min(count, room);
  if (typed == 0) return;
  std::memcpy(lineBuffer + lineCursor, bytes, typed);
  lineCursor += static_cast<int32_t>(typed);
  putText(bytes, typed);
}
