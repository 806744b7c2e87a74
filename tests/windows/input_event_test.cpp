// What the Win32 console host makes of one input record.

#include <gtest/gtest.h>

#include "platform/win32/win32_console_host.h"

namespace {

INPUT_RECORD keyRecord(BOOL down, WORD repeat, WORD virtualKey, WORD scanCode, CHAR character,
                       DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = scanCode;
  record.Event.KeyEvent.uChar.AsciiChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

TEST(InputEventOf, KeyEventKeepsEveryField) {
  const InputEvent event = inputEventOf(
      keyRecord(TRUE, 3, VK_NUMPAD6, 0x4D, '6', NUMLOCK_ON | LEFT_CTRL_PRESSED | SHIFT_PRESSED));

  EXPECT_EQ(event.type, InputEvent::Type::Key);
  EXPECT_TRUE(event.key.keyDown);
  EXPECT_EQ(event.key.repeatCount, 3);
  EXPECT_EQ(event.key.virtualKeyCode, VirtualKey::kNumpad0 + 6);
  EXPECT_EQ(event.key.virtualScanCode, 0x4D);
  EXPECT_EQ(event.key.character, '6');
  EXPECT_EQ(event.key.controlKeyState,
            ControlKey::kNumLock | ControlKey::kLeftCtrl | ControlKey::kShift);
}

TEST(InputEventOf, ReleaseIsNoPress) {
  const InputEvent event = inputEventOf(keyRecord(FALSE, 1, VK_MENU, 0x38, 'A', NUMLOCK_ON));

  EXPECT_EQ(event.type, InputEvent::Type::Key);
  EXPECT_FALSE(event.key.keyDown);
  EXPECT_EQ(event.key.virtualKeyCode, VirtualKey::kMenu);
  EXPECT_EQ(event.key.character, 'A');
}

TEST(InputEventOf, AnyNonZeroKeyDownIsAPress) {
  EXPECT_TRUE(inputEventOf(keyRecord(2, 1, 'A', 0x1E, 'a', 0)).key.keyDown);
}

// AsciiChar is a signed char: the upper half of the code page must keep its byte values.
TEST(InputEventOf, BytesAbove127StayAsTheyAre) {
  EXPECT_EQ(inputEventOf(keyRecord(TRUE, 1, 0xDE, 0x28, static_cast<CHAR>(0xFD), 0)).key.character,
            0xFD);
  EXPECT_EQ(inputEventOf(keyRecord(TRUE, 1, 'F', 0x21, static_cast<CHAR>(0x80), 0)).key.character,
            0x80);
  EXPECT_EQ(inputEventOf(keyRecord(TRUE, 1, 'A', 0x1E, static_cast<CHAR>(0xFF), 0)).key.character,
            0xFF);
}

TEST(InputEventOf, EventsOtherThanKeysCarryNoKey) {
  for (const WORD type : {MOUSE_EVENT, WINDOW_BUFFER_SIZE_EVENT, MENU_EVENT, FOCUS_EVENT}) {
    INPUT_RECORD record{};
    record.EventType = type;
    record.Event.KeyEvent.bKeyDown = TRUE;  // whatever the union holds, it is no key
    record.Event.KeyEvent.uChar.AsciiChar = 'x';
    const InputEvent event = inputEventOf(record);
    EXPECT_EQ(event.type, InputEvent::Type::Other) << "event type " << type;
    EXPECT_EQ(event.key.character, 0) << "event type " << type;
  }
}

}  // namespace
