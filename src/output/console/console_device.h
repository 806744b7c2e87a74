#pragma once

// The program's one text device. It treats the console as a grid of character cells: it works
// only inside the window rectangle captured at open, writes every byte into its cell by
// position, wraps and scrolls by itself inside that rectangle, and moves the console's cursor
// itself. The final line of input is read through its own line editor, which overtypes and
// never inserts.
//
// The device examines no result of a console operation and never stops the run.

#include <cstdint>
#include <span>

#include "console/console_host.h"
#include "console/text_stream.h"

class ConsoleDevice : public TextSink, public LineSource {
 public:
  static constexpr int kLineBufferSize = 256;
  static constexpr int kMaxLineBytes = kLineBufferSize - 2;  // room for the CR LF behind it
  // The code page of the program's texts and of the bytes stored for typed characters, in force
  // while the device writes and while it reads a line, whatever the system's ANSI code page.
  static constexpr uint32_t kTextCodePage = 1251;

  explicit ConsoleDevice(ConsoleHost& host) : host_(host) {}
  ConsoleDevice(const ConsoleDevice&) = delete;
  ConsoleDevice& operator=(const ConsoleDevice&) = delete;

  // Captures the console's code page, colours and window, binds the standard streams to the
  // device, switches processed input off and installs the control handler.
  void open(TextOutput& standardOutput, TextInput& standardInput);
  // Blanks the window and puts the cursor into its top left cell.
  void clearWindow();
  // Puts `count` bytes on screen from the console's cursor on, in code page 1251.
  void writeText(const char* bytes, int count);
  // Edits one line of keyboard input; it is left in the line buffer, ending in CR LF.
  std::span<const uint8_t> readLine() override;
  // Hands pending output to writeText and restores the output code page saved at open.
  void close();

  // TextSink: the standard output stream's staging buffer arrives here.
  bool write(const char* bytes, int count) override;

  struct Window {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  };
  struct Cursor {
    uint32_t column = 0, row = 0;
    bool operator==(const Cursor&) const = default;
  };

  // The device's state, read-only (for tests): a view of references, so it follows every change,
  // and only the device makes them.
  struct StateView {
    const Window& window;
    const Cursor& cursor;
    const uint8_t& TextAttribute;
    const uint16_t& savedOutputCodePage;
    std::span<const uint8_t, kLineBufferSize> lineBuffer;
    const int32_t& lineCursor;
    const int32_t& lineLength;
  };
  StateView state() const {
    return {window, cursor, TextAttribute, savedOutputCodePage, lineBuffer, lineCursor, lineLength};
  }

 private:
  // Places one byte at `cursor`, then wraps and scrolls.
  void putChar(uint8_t byte);
  // Places `count` bytes as putChar does, a run of cells in one host call.
  void putText(const uint8_t* bytes, uint32_t count);
  void putRunInOneRow(const uint8_t* run, uint32_t length);
  void wrapAndScroll();
  // Moves the window's rows up by `rows` within its columns; the bottom rows become blank.
  void scrollWindowUp(uint32_t rows = 1);
  void scrollAheadOf(uint32_t count);

  // What one key event means to the line editor: a byte 1 to 255, one of the cursor keys
  // (numbered from 1000 so that they never collide with a byte), or nothing.
  enum EditorKey : int {
    kNoKey = 0,
    kHomeKey = 1000,
    kLeftKey,
    kRightKey,
    kEndKey,
    kTypedText,  // a run of keys that only type their character, in typed_
  };

  bool cursorInWindow() const;
  void loadCursor();
  void storeCursor();
  // While a line is read the host learns where the cursor stands only before keys are taken
  // from it (and so before any wait): once for all the keys taken together.
  void storeCursorIfMoved();
  // The window's columns of rows `top` to `bottom`.
  CellRectangle windowRows(uint32_t top, uint32_t bottom) const;

  int nextKey();
  int editorKeyOf(const KeyEvent& key);
  bool actOn(int key);  // true when the key finished the line
  void finishLine();
  void erase();
  void eraseWholeLine();
  void echoForward(int32_t count);
  void echoBack(int32_t count);
  void typeByte(uint8_t byte);
  void typeText(const uint8_t* bytes, uint32_t count);

  Window window;                     // the visible window at open; never changes afterwards
  Cursor cursor;                     // where the next byte goes, during writeText / readLine
  Cursor storedCursor;               // where the host was last told it stands, during readLine
  uint8_t TextAttribute = 0;         // the attribute of every cell the device writes
  uint16_t savedOutputCodePage = 0;  // the output code page found at open

  uint8_t lineBuffer[kLineBufferSize] = {};  // the line being edited
  int32_t lineCursor = 0;                    // where the next typed byte goes
  int32_t lineLength = 0;                    // bytes in the line

  // Key events taken from the host together and not yet looked at.
  static constexpr uint32_t kEventBatch = 32;
  InputEvent events_[kEventBatch] = {};
  uint32_t nextEvent_ = 0;    // the next one to look at
  uint32_t takenEvents_ = 0;  // how many were taken
  // The bytes of keys that type their character, taken from the host together.
  uint8_t typed_[kLineBufferSize];
  uint32_t typedLength_ = 0;

  ConsoleHost& host_;
  TextOutput* standardOutput_ = nullptr;  // bound at open, flushed at close
  uint8_t altCode_ = 0;                   // the byte being composed with Alt and the keypad digits
  // A window one row high: its row blanked in this operation, unwritten since.
  bool rowBlank_ = false;
};
