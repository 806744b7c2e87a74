#pragma once

// A console that lives in memory, for tests: a screen buffer of cells (possibly taller and wider
// than the visible window), a cursor, code pages, an input mode, a scripted keyboard and a
// record of what the device did. Tests drive the device, inject key events through the
// keyboard helpers and read the screen back.
//
// Each cell holds the Unicode character that the written byte denotes in the output code page
// in force when it was written, and an attribute. The cells are a ScreenBuffer, so the cell
// operations are those of every host; on top of it this host fails, as a Windows console does,
// when it is "not a console" (standard output a file or a pipe): every screen query and cell
// operation then leaves records and cells as they were. Positions given as two numbers are
// (row, column), as in the ScreenBuffer.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cells/screen_buffer.h"
#include "console/console_host.h"

// How a test sets the console up; every field has the value of a plain 80×25 console.
struct MemoryConsoleSetup {
  int16_t bufferColumns = 80;
  int16_t bufferRows = 25;
  CellRectangle window{0, 0, 79, 24};  // the visible window, inside the buffer
  CellPosition cursor{0, 0};
  uint16_t attributes = 0x07;  // wAttributes; the high byte may hold other flags
  char32_t fill = U' ';        // every cell's character at the start
  uint16_t fillAttribute = 0x07;
  uint32_t outputCodePage = 866;
  uint32_t inputMode = 0x01F7;  // the Windows default, processed input on
  bool console = true;          // false: standard output is not a console
  // takeKeys hands keys over grouped, as a terminal host does: the events up to the first key
  // that types its character, a press followed by its release as one KeyStroke, then the keys
  // that type their character as their bytes. Else one event a call, as a Windows console
  // gives them.
  bool groupsKeys = false;
};

// Keys of the scripted keyboard, by their place on a PC keyboard.
enum class Key {
  Enter,
  KeypadEnter,
  Backspace,
  Tab,
  Escape,
  Space,
  // The cursor block (grey keys).
  Home,
  End,
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  // The keypad; with Num Lock off the digit keys are Insert, End, Down, Page Down, Left, Clear,
  // Right, Home, Up and Page Up, and the decimal key is Delete.
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadDecimal,
  KeypadDivide,
  KeypadMultiply,
  KeypadMinus,
  KeypadPlus,
  // Modifier and lock keys, pressed and released alone.
  Shift,
  Control,
  Alt,
  CapsLock,
  NumLock,
  ScrollLock,
};

// Which keys give the digits of an Alt+keypad code.
enum class AltDigitKeys {
  KeypadNumLockOn,
  KeypadNumLockOff,
  CursorBlock,  // the grey keys that share the keypad's scan codes; 5 has none and is the keypad's
};

class MemoryConsoleHost : public ConsoleHost {
 public:
  // Thrown by pause() when the device keeps waiting on an empty keyboard queue (and by
  // pendingInputEvents() when it keeps looking without pausing), so that a test of a line that
  // never finishes ends instead of hanging.
  struct InputExhausted : std::runtime_error {
    InputExhausted() : std::runtime_error("the device waits for a key that will never come") {}
  };
  static constexpr int kPausesBeforeExhausted = 1000;

  using Cell = ::Cell;
  // One character written into a cell by writeCharacter (or writeCells, one a cell), with the
  // output code page it was read in.
  struct CharacterWrite {
    CellPosition cell;
    uint8_t byte = 0;
    uint32_t codePage = 0;
  };

  explicit MemoryConsoleHost(const MemoryConsoleSetup& setup = {});

  // ---- ConsoleHost ----
  void getScreenBufferInfo(ScreenBufferInfo& info) override;
  void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) override;
  void fillCharacter(uint8_t character, uint32_t length, CellPosition start) override;
  void writeCharacter(uint8_t character, CellPosition cell) override;
  void writeAttribute(uint16_t attribute, CellPosition cell) override;
  void writeCells(const uint8_t* characters, uint32_t length, CellPosition start,
                  uint16_t attribute) override;
  void fillRows(const CellRectangle& area, uint8_t character, uint16_t attribute) override;
  void scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                       CellPosition destination, uint8_t fillCharacter,
                       uint16_t fillAttribute) override;
  void setCursorPosition(CellPosition cell) override;
  uint32_t outputCodePage() override { return outputCodePage_; }
  void setOutputCodePage(uint32_t codePage) override;
  uint32_t inputMode() override { return inputMode_; }
  void setInputMode(uint32_t mode) override { inputMode_ = mode; }
  uint32_t pendingInputEvents() override;
  bool readInputEvent(InputEvent& event) override;
  Keys takeKeys(InputEvent* events, uint32_t capacity, uint8_t* text,
                uint32_t textCapacity) override;
  void addControlHandler(ConsoleControlHandler handler) override;
  void pause() override;

  // ---- What the user does to the console ----
  // Resizes or scrolls the visible window. (Setting the cursor outside the window brings the
  // window to it, as on Windows.)
  void moveWindow(const CellRectangle& window) { window_ = window; }
  // Puts a cell's contents in place directly, in no code page.
  void setCell(int row, int column, char32_t character, uint16_t attribute);
  // Writes a UTF-8 text into a row from `column` on, directly, in the given attribute.
  void setText(int row, int column, std::string_view utf8, uint16_t attribute);

  // ---- The keyboard ----
  // Each character of a UTF-8 text as a press and a release, carrying its Windows-1251 byte,
  // with the virtual key and Shift state of a Russian (for Cyrillic) or US keyboard. A character
  // no key gives (a control byte, "№") comes as the press of no key with that byte; Enter, Tab,
  // Backspace and Esc are better pressed by name.
  void typeText(std::string_view utf8);
  // A named key, with Shift, Ctrl or Alt (ControlKey flags; the modifier keys are pressed before
  // it and released after it) and kNumLock for the state of Num Lock.
  void pressKey(Key key, uint32_t modifiers = 0);
  // Ctrl with a letter key (A to Z): the byte 1 to 26.
  void pressCtrlLetter(char letter);
  // The left Alt key with a letter key; the console reports the letter with it.
  void pressLeftAltLetter(char letter);
  // AltGr (the right Alt key, reported together with the left Ctrl) with a letter key that gives
  // `character` in the keyboard layout.
  void pressAltGrLetter(char letter, uint8_t character);
  // Holds the left Alt key while typing `digits` on the given keys, then releases it. As the
  // console does, the release carries the composed character (the code modulo 256).
  void typeAltCode(std::string_view digits, AltDigitKeys keys = AltDigitKeys::KeypadNumLockOn);
  // Any event, as it stands.
  void queueEvent(const InputEvent& event);
  void queueKeyEvent(const KeyEvent& key) { queueEvent({InputEvent::Type::Key, key}); }
  // A mouse, focus or resize event.
  void queueOtherEvent() { queueEvent({}); }
  // The next `polls` looks at the queue find nothing, as if the user were slow; each pause()
  // ends one of them.
  void queueIdle(int polls);

  // ---- Reading the screen back ----
  // The characters of a buffer row as UTF-8: every column, or those from `first` to `last`.
  std::string rowText(int row) const;
  std::string rowText(int row, int first, int last) const;
  // Every row of the buffer.
  std::vector<std::string> bufferRows() const;
  // The rows of the visible window, its columns only; windowLines drops trailing spaces.
  std::vector<std::string> windowRows() const;
  std::vector<std::string> windowLines() const;
  const Cell& cellAt(int row, int column) const;
  uint16_t attributeAt(int row, int column) const { return cellAt(row, column).attribute; }
  std::vector<uint16_t> rowAttributes(int row) const;
  CellPosition cursor() const { return cursor_; }
  CellRectangle window() const { return window_; }

  // ---- What the device did ----
  // Every output code page set, in order.
  const std::vector<uint32_t>& codePageChanges() const { return codePageChanges_; }
  const std::vector<CharacterWrite>& characterWrites() const { return characterWrites_; }
  // The output code page in force at each pause() and each readInputEvent(), in order.
  const std::vector<uint32_t>& codePagesWhileReading() const { return codePagesWhileReading_; }
  int pauseCount() const { return pauseCount_; }
  const std::vector<ConsoleControlHandler>& controlHandlers() const { return controlHandlers_; }
  // Events still queued (idle polls aside).
  size_t queuedEvents() const { return input_.size(); }

 private:
  struct ScriptedEvent {
    int idlePolls = 0;  // looks at the queue that still find nothing
    InputEvent event;
  };

  void followCursor();
  // True when the events at `index` and after it are a key's press and its release, both
  // ready to be taken (no idle poll before either).
  bool strokeAt(size_t index) const;
  void queueKey(bool keyDown, uint16_t virtualKey, uint16_t scanCode, uint8_t character,
                uint32_t state);
  void pressWithModifiers(uint16_t virtualKey, uint16_t scanCode, uint8_t character,
                          uint32_t modifiers, uint32_t keyFlags);

  ScreenBuffer screen_;
  CellRectangle window_;
  CellPosition cursor_;
  uint16_t attributes_;
  uint32_t outputCodePage_;
  uint32_t inputMode_;
  bool console_;
  bool groupsKeys_;

  std::deque<ScriptedEvent> input_;
  int idleBeforeNext_ = 0;  // idle polls that the next queued event waits behind
  std::vector<ConsoleControlHandler> controlHandlers_;
  std::vector<uint32_t> codePageChanges_;
  std::vector<CharacterWrite> characterWrites_;
  std::vector<uint32_t> codePagesWhileReading_;
  int pauseCount_ = 0;
  int pausesOnEmptyQueue_ = 0;      // since the last event was read
  int emptyLooksWithoutPause_ = 0;  // pendingInputEvents() found nothing, no pause since
};
