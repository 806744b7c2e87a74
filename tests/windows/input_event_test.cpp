// What the Win32 console host makes of one input record.

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

#include "win32/win32_console_host.h"

namespace {

// A key record as ReadConsoleInputW gives it: the character in UTF-16.
INPUT_RECORD keyRecord(BOOL down, WORD repeat, WORD virtualKey, WORD scanCode, WCHAR character,
                       DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = scanCode;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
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

// The typed character becomes its byte in the code page it is converted with (the ANSI one in
// the host), not in the console's input code page: "ж" is 0xE6 in Windows-1251, not 866's 0xA6.
TEST(InputEventOf, TheCharacterIsItsByteInTheCodePage) {
  EXPECT_EQ(inputEventOf(keyRecord(TRUE, 1, 0xBA, 0x27, L'ж', 0), 1251).key.character, 0xE6);
  EXPECT_EQ(inputEventOf(keyRecord(TRUE, 1, 0xBA, 0x27, L'ж', 0), 866).key.character, 0xA6);
  EXPECT_EQ(inputEventOf(keyRecord(TRUE, 1, 'E', 0x12, L'é', 0), 1252).key.character, 0xE9);
}

TEST(CharacterByteOf, GivesTheCodePagesByte) {
  struct Case {
    WCHAR character;
    UINT codePage;
    uint8_t byte;
  };
  const Case cases[] = {
      {L'ж', 1251, 0xE6}, {L'Ж', 1251, 0xC6}, {L'ё', 1251, 0xB8}, {L'Я', 1251, 0xDF},
      {L'я', 1251, 0xFF}, {L'№', 1251, 0xB9}, {L'€', 1251, 0x88}, {L'é', 1252, 0xE9},
      {L'€', 1252, 0x80}, {L'a', 1251, 'a'},  {L'\x03', 1251, 3}, {L'\r', 1251, 13},
      {L'\t', 1252, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characterByteOf(c.character, c.codePage), c.byte)
        << "U+" << std::hex << static_cast<int>(c.character) << " in " << std::dec << c.codePage;
  }
}

// A character the code page lacks is no byte: not its default character "?", and not a
// look-alike ("a" for "ā", "e" for "é").
TEST(CharacterByteOf, ACharacterTheCodePageLacksIsNoByte) {
  struct Case {
    WCHAR character;
    UINT codePage;
  };
  const Case cases[] = {
      {L'é', 1251},  {L'ā', 1251},   {L'ж', 1252},
      {L'ā', 1252},  {0x4E00, 1251}, {0xD800, 1251},  // a CJK ideograph; half of a surrogate pair
      {L'\0', 1251},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characterByteOf(c.character, c.codePage), 0)
        << "U+" << std::hex << static_cast<int>(c.character) << " in " << std::dec << c.codePage;
  }
}

TEST(InputEventOf, EventsOtherThanKeysCarryNoKey) {
  for (const WORD type : {MOUSE_EVENT, WINDOW_BUFFER_SIZE_EVENT, MENU_EVENT, FOCUS_EVENT}) {
    INPUT_RECORD record{};
    record.EventType = type;
    record.Event.KeyEvent.bKeyDown = TRUE;  // whatever the union holds, it is no key
    record.Event.KeyEvent.uChar.UnicodeChar = L'x';
    const InputEvent event = inputEventOf(record);
    EXPECT_EQ(event.type, InputEvent::Type::Other) << "event type " << type;
    EXPECT_EQ(event.key.character, 0) << "event type " << type;
  }
}

}  // namespace
