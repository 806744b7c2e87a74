#pragma once

// What the console device needs of a platform: a screen buffer of character cells addressed by
// column and row, a cursor, code pages, an input mode and a queue of key events. Each operation
// has the meaning of its Windows console counterpart (named beside it); the Win32 host maps
// them one to one, the terminal host and the in-memory test host reproduce their effects.
//
// The device examines no result: an operation that fails simply has no effect, and a query that
// fails leaves the record it was given as it was (the device zeroes it beforehand).

#include <cstdint>

// A cell's position in screen-buffer coordinates, counted from 0 (COORD).
struct CellPosition {
  int16_t column = 0;
  int16_t row = 0;
};

// An inclusive rectangle of cells (SMALL_RECT).
struct CellRectangle {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
};

// The output screen buffer's state (CONSOLE_SCREEN_BUFFER_INFO, the fields the device reads).
struct ScreenBufferInfo {
  CellRectangle window;     // the visible window rectangle (srWindow)
  uint16_t attributes = 0;  // colours of newly written text (wAttributes)
  CellPosition cursor;      // the cursor's cell (dwCursorPosition)
};

// Modifier state of a key event; the values are those of the Windows console.
namespace ControlKey {
constexpr uint32_t kRightAlt = 0x0001;
constexpr uint32_t kLeftAlt = 0x0002;
constexpr uint32_t kRightCtrl = 0x0004;
constexpr uint32_t kLeftCtrl = 0x0008;
constexpr uint32_t kShift = 0x0010;
constexpr uint32_t kNumLock = 0x0020;
constexpr uint32_t kScrollLock = 0x0040;
constexpr uint32_t kCapsLock = 0x0080;
constexpr uint32_t kEnhancedKey = 0x0100;
}  // namespace ControlKey

// Virtual-key codes the device and the hosts speak of; the values are the Windows ones.
namespace VirtualKey {
constexpr uint16_t kBack = 0x08;
constexpr uint16_t kTab = 0x09;
constexpr uint16_t kClear = 0x0C;
constexpr uint16_t kReturn = 0x0D;
constexpr uint16_t kShift = 0x10;
constexpr uint16_t kControl = 0x11;
constexpr uint16_t kMenu = 0x12;  // either Alt key
constexpr uint16_t kPause = 0x13;
constexpr uint16_t kCapital = 0x14;  // Caps Lock
constexpr uint16_t kEscape = 0x1B;
constexpr uint16_t kSpace = 0x20;
constexpr uint16_t kPrior = 0x21;  // Page Up
constexpr uint16_t kNext = 0x22;   // Page Down
constexpr uint16_t kEnd = 0x23;
constexpr uint16_t kHome = 0x24;
constexpr uint16_t kLeft = 0x25;
constexpr uint16_t kUp = 0x26;
constexpr uint16_t kRight = 0x27;
constexpr uint16_t kDown = 0x28;
constexpr uint16_t kSnapshot = 0x2C;  // Print Screen
constexpr uint16_t kInsert = 0x2D;
constexpr uint16_t kDelete = 0x2E;
constexpr uint16_t kLeftWindows = 0x5B;
constexpr uint16_t kRightWindows = 0x5C;
constexpr uint16_t kApplication = 0x5D;  // the menu key
constexpr uint16_t kNumpad0 = 0x60;      // kNumpad0 + d for keypad digit d with Num Lock on
constexpr uint16_t kMultiply = 0x6A;
constexpr uint16_t kAdd = 0x6B;
constexpr uint16_t kSubtract = 0x6D;
constexpr uint16_t kDecimal = 0x6E;
constexpr uint16_t kDivide = 0x6F;  // keypad /
constexpr uint16_t kF1 = 0x70;      // kF1 + n - 1 for Fn, up to F24
constexpr uint16_t kNumLock = 0x90;
constexpr uint16_t kScroll = 0x91;
}  // namespace VirtualKey

// Scan codes of the keys the device and the hosts speak of: the codes of a PC keyboard as the
// Windows console reports them. The grey keys of the cursor block share the codes of the keypad
// keys in their place, and are told apart by the kEnhancedKey flag; so do keypad / and the main
// block's /, keypad Enter and Enter. The typing area's keys are in keyboard_layout.h.
namespace ScanCode {
constexpr uint16_t kEscape = 0x01;
constexpr uint16_t kBackspace = 0x0E;
constexpr uint16_t kTab = 0x0F;
constexpr uint16_t kEnter = 0x1C;
constexpr uint16_t kControl = 0x1D;
constexpr uint16_t kShift = 0x2A;  // the left one
constexpr uint16_t kRightShift = 0x36;
constexpr uint16_t kDivide = 0x35;  // keypad /
constexpr uint16_t kMultiply = 0x37;
constexpr uint16_t kPrintScreen = 0x37;  // an enhanced key
constexpr uint16_t kAlt = 0x38;
constexpr uint16_t kSpace = 0x39;
constexpr uint16_t kCapsLock = 0x3A;
constexpr uint16_t kF1 = 0x3B;       // kF1 + n - 1 for Fn up to F10
constexpr uint16_t kNumLock = 0x45;  // an enhanced key
constexpr uint16_t kPause = 0x45;
constexpr uint16_t kScrollLock = 0x46;
constexpr uint16_t kSubtract = 0x4A;
constexpr uint16_t kAdd = 0x4E;
constexpr uint16_t kF11 = 0x57;
constexpr uint16_t kF12 = 0x58;
constexpr uint16_t kF13 = 0x64;  // kF13 + n - 13 for Fn up to F20
// The keypad: its digits 0 to 9, and the keys they are with Num Lock off (and the grey keys).
constexpr uint16_t kKeypadDigit[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
constexpr uint16_t kInsert = kKeypadDigit[0];
constexpr uint16_t kEnd = kKeypadDigit[1];
constexpr uint16_t kDown = kKeypadDigit[2];
constexpr uint16_t kPageDown = kKeypadDigit[3];
constexpr uint16_t kLeft = kKeypadDigit[4];
constexpr uint16_t kClear = kKeypadDigit[5];
constexpr uint16_t kRight = kKeypadDigit[6];
constexpr uint16_t kHome = kKeypadDigit[7];
constexpr uint16_t kUp = kKeypadDigit[8];
constexpr uint16_t kPageUp = kKeypadDigit[9];
constexpr uint16_t kDecimal = 0x53;  // keypad ., Delete with Num Lock off
constexpr uint16_t kDelete = kDecimal;
constexpr uint16_t kLeftWindows = 0x5B;  // an enhanced key, as the two below
constexpr uint16_t kRightWindows = 0x5C;
constexpr uint16_t kApplication = 0x5D;
}  // namespace ScanCode

// One key press or release (KEY_EVENT_RECORD).
struct KeyEvent {
  bool keyDown = false;
  uint16_t repeatCount = 1;
  uint16_t virtualKeyCode = 0;
  uint16_t virtualScanCode = 0;
  uint8_t character = 0;         // the byte the key gives in code page 1251; 0 for none
  uint32_t controlKeyState = 0;  // ControlKey flags

  bool operator==(const KeyEvent&) const = default;
};

// The keys that only change what other keys mean (or lock them): pressed, they give nothing.
constexpr bool isModifierKey(uint16_t virtualKey) {
  switch (virtualKey) {
    case VirtualKey::kShift:
    case VirtualKey::kControl:
    case VirtualKey::kMenu:
    case VirtualKey::kCapital:
    case VirtualKey::kNumLock:
    case VirtualKey::kScroll: return true;
    default: return false;
  }
}

// True for a key that does nothing but type its character when pressed: one with a character of
// 0x20 or above, neither Ctrl nor Alt held, neither a modifier key, one of the cursor keys,
// keypad / nor Shift+Tab. Such a key pressed and released is the commonest input of all, and a
// host may hand a run of them over as their bytes (takeKeys).
constexpr bool typesItsCharacter(const KeyEvent& key) {
  constexpr uint32_t kCtrlOrAlt =
      ControlKey::kLeftAlt | ControlKey::kRightAlt | ControlKey::kLeftCtrl | ControlKey::kRightCtrl;
  return key.character >= 0x20 && (key.controlKeyState & kCtrlOrAlt) == 0 &&
         key.virtualKeyCode != VirtualKey::kHome && key.virtualKeyCode != VirtualKey::kLeft &&
         key.virtualKeyCode != VirtualKey::kRight && key.virtualKeyCode != VirtualKey::kEnd &&
         key.virtualKeyCode != VirtualKey::kDivide && !isModifierKey(key.virtualKeyCode) &&
         !(key.virtualKeyCode == VirtualKey::kTab &&
           (key.controlKeyState & ControlKey::kShift) != 0);
}

// One input event (INPUT_RECORD). Events other than keys (mouse, focus, resize) carry no key. A
// KeyStroke, which only takeKeys hands over, is a press and its release in one record (for a
// keyboard that reports no releases); its key is the press.
struct InputEvent {
  enum class Type { Key, Other, KeyStroke };
  Type type = Type::Other;
  KeyEvent key;
};

// A console control handler (PHANDLER_ROUTINE): returns true when it handled the event, false to
// let the platform's default action take place.
using ConsoleControlHandler = bool (*)(uint32_t controlType);

// The input-mode bit that makes Ctrl+C an interrupt (ENABLE_PROCESSED_INPUT).
constexpr uint32_t kProcessedInput = 0x0001;

class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;

  // GetConsoleScreenBufferInfo: fills `info` from the output screen buffer; on failure it is
  // left as it was.
  virtual void getScreenBufferInfo(ScreenBufferInfo& info) = 0;
  // FillConsoleOutputAttribute / FillConsoleOutputCharacterA: `length` cells from `start` on.
  virtual void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) = 0;
  virtual void fillCharacter(uint8_t character, uint32_t length, CellPosition start) = 0;
  // WriteConsoleOutputCharacterA / WriteConsoleOutputAttribute of a single cell: no cursor
  // movement, no interpretation of control bytes. The byte is read in the output code page.
  virtual void writeCharacter(uint8_t character, CellPosition cell) = 0;
  virtual void writeAttribute(uint16_t attribute, CellPosition cell) = 0;
  // WriteConsoleOutputCharacterA of a run of `length` bytes from `start` on, within its row,
  // with each of its cells' attributes set to `attribute` as well: a run of printable text in
  // one call. By default each cell as writeCharacter and writeAttribute write it.
  virtual void writeCells(const uint8_t* characters, uint32_t length, CellPosition start,
                          uint16_t attribute) {
    for (uint32_t i = 0; i < length; ++i) {
      const CellPosition cell{static_cast<int16_t>(start.column + i), start.row};
      writeCharacter(characters[i], cell);
      writeAttribute(attribute, cell);
    }
  }
  // The cells of `area`, row by row from its top: each row's attribute
  // (FillConsoleOutputAttribute), then its character (FillConsoleOutputCharacterA). By default in
  // those two calls a row.
  virtual void fillRows(const CellRectangle& area, uint8_t character, uint16_t attribute) {
    const auto width = static_cast<uint32_t>(area.right - area.left + 1);
    for (int row = area.top; row <= area.bottom; ++row) {
      const CellPosition start{area.left, static_cast<int16_t>(row)};
      fillAttribute(attribute, width, start);
      fillCharacter(character, width, start);
    }
  }
  // ScrollConsoleScreenBufferA: moves `scroll` so that its top left lands on `destination`;
  // only cells inside `clip` change; vacated cells of `scroll` inside `clip` get `fill`.
  virtual void scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                               CellPosition destination, uint8_t fillCharacter,
                               uint16_t fillAttribute) = 0;
  // SetConsoleCursorPosition.
  virtual void setCursorPosition(CellPosition cell) = 0;

  // GetConsoleOutputCP / SetConsoleOutputCP.
  virtual uint32_t outputCodePage() = 0;
  virtual void setOutputCodePage(uint32_t codePage) = 0;

  // GetConsoleMode / SetConsoleMode of the standard input console; 0 when it cannot be read.
  virtual uint32_t inputMode() = 0;
  virtual void setInputMode(uint32_t mode) = 0;

  // GetNumberOfConsoleInputEvents / ReadConsoleInput (one event, the oldest; its character as
  // a byte of the ANSI code page in force, 0 when it has none). readInputEvent returns false
  // when nothing could be taken.
  virtual uint32_t pendingInputEvents() = 0;
  virtual bool readInputEvent(InputEvent& event) = 0;
  // What a line editor takes in one look at the input, oldest first: up to `capacity` events
  // (ReadConsoleInput of several at once), a key pressed and released perhaps as one KeyStroke,
  // up to the first key that types its character (typesItsCharacter); then the run of such
  // keys that follows them, each pressed and released, as their bytes, up to `textCapacity`
  // of them. The events come before the text. Nothing when none is waiting. A host hands over
  // only events it has already read from its keyboard, so that what follows the line stays
  // with the console. By default one event, no text.
  struct Keys {
    uint32_t events = 0;     // events taken into `events`
    uint32_t textBytes = 0;  // bytes taken into `text`
  };
  virtual Keys takeKeys(InputEvent* events, uint32_t capacity, uint8_t* /*text*/,
                        uint32_t /*textCapacity*/) {
    if (capacity == 0 || pendingInputEvents() == 0) return {};
    return {readInputEvent(events[0]) ? 1u : 0u, 0};
  }

  // SetConsoleCtrlHandler(handler, TRUE).
  virtual void addControlHandler(ConsoleControlHandler handler) = 0;

  // The wait between two looks at the input, Sleep(1) at its shortest: a host may wait until
  // input arrives (or anything else the device must see, such as a resize), for as long as it
  // takes.
  virtual void pause() = 0;
};
