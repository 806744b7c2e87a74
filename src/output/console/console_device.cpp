#include "console/console_device.h"

#include <algorithm>
#include <cstring>

#include "console/control_bytes.h"

// The screen writer: open and close; the screen (clearing, placing bytes, scrolling, writing
// text). The line editor, which reads keys and echoes them, is in line_editor.cpp.

namespace {

// The handler declines every control event (Ctrl+Break, closing the window, logoff, shutdown),
// so the platform's default action ends the process. It runs on a thread of the platform's and
// touches nothing.
bool declineControlEvent(uint32_t /*controlType*/) {
  return false;
}

CellPosition positionOf(uint32_t column, uint32_t row) {
  return {static_cast<int16_t>(column), static_cast<int16_t>(row)};
}

// The bytes putChar moves the cursor by instead of writing them into a cell: all of them below
// the space, so that a byte of text is told by one comparison.
bool movesTheCursor(uint8_t byte) {
  return byte < kSpace &&
         (byte == kBell || byte == kBackspace || byte == kLineFeed || byte == kCarriageReturn);
}

// The length of the run of bytes from `bytes` on, `most` at most, that go into cells, eight
// bytes as one word at a time: a byte b < 0x20 of the word w is the only kind that borrows into
// its own top bit in w - 0x20.. with that bit clear in w.
uint32_t textRunLength(const uint8_t* bytes, uint32_t most) {
  uint32_t length = 0;
  constexpr uint64_t kSpaces = 0x2020202020202020;
  constexpr uint64_t kTopBits = 0x8080808080808080;
  while (most - length >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes + length, 8);
    if (((word - kSpaces) & ~word & kTopBits) != 0) break;
    length += 8;
  }
  while (length < most && !movesTheCursor(bytes[length])) ++length;
  return length;
}

}  // namespace

// ---- Open and close ----

void ConsoleDevice::open(TextOutput& standardOutput, TextInput& standardInput) {
  savedOutputCodePage = static_cast<uint16_t>(host_.outputCodePage());

  ScreenBufferInfo info{};
  host_.getScreenBufferInfo(info);
  TextAttribute = static_cast<uint8_t>(info.attributes & 0xFF);
  window.left = static_cast<uint32_t>(info.window.left);
  window.top = static_cast<uint32_t>(info.window.top);
  window.right = static_cast<uint32_t>(info.window.right);
  window.bottom = static_cast<uint32_t>(info.window.bottom);

  standardOutput.bind(*this);
  standardInput.bind(*this);
  standardOutput_ = &standardOutput;

  // From now on Ctrl+C is no interrupt but an ordinary key with the byte 3.
  host_.setInputMode(host_.inputMode() & ~kProcessedInput);
  host_.addControlHandler(&declineControlEvent);
}

// Only the output code page is put back; the input mode, the window's contents, the cursor and
// the colours stay as the run left them.
void ConsoleDevice::close() {
  if (standardOutput_ != nullptr) standardOutput_->flush();
  host_.setOutputCodePage(savedOutputCodePage);
}

// ---- The screen ----

// The device keeps no cursor of its own between operations: it takes the console's at the start
// of each and hands it back at the end. A query that fails leaves the zeroed record, (0, 0).
void ConsoleDevice::loadCursor() {
  rowBlank_ = false;
  ScreenBufferInfo info{};
  host_.getScreenBufferInfo(info);
  cursor.column = static_cast<uint32_t>(info.cursor.column);
  cursor.row = static_cast<uint32_t>(info.cursor.row);
}

void ConsoleDevice::storeCursor() {
  host_.setCursorPosition(positionOf(cursor.column, cursor.row));
}

void ConsoleDevice::storeCursorIfMoved() {
  if (cursor == storedCursor) return;
  storeCursor();
  storedCursor = cursor;
}

CellRectangle ConsoleDevice::windowRows(uint32_t top, uint32_t bottom) const {
  return {static_cast<int16_t>(window.left), static_cast<int16_t>(top),
          static_cast<int16_t>(window.right), static_cast<int16_t>(bottom)};
}

// Row by row, attributes first, then spaces; cells outside the window keep their contents.
void ConsoleDevice::clearWindow() {
  host_.fillRows(windowRows(window.top, window.bottom), kSpace, TextAttribute);
  host_.setCursorPosition(positionOf(window.left, window.top));
}

// Backspace moves back within the row only and erases nothing; a line feed keeps the column.
void ConsoleDevice::putChar(uint8_t byte) {
  switch (byte) {
    case kBell: break;
    case kBackspace:
      if (cursor.column > window.left) --cursor.column;
      break;
    case kLineFeed: ++cursor.row; break;
    case kCarriageReturn: cursor.column = window.left; break;
    default:
      host_.writeCells(&byte, 1, positionOf(cursor.column, cursor.row), TextAttribute);
      rowBlank_ = false;
      ++cursor.column;
      break;
  }
  wrapAndScroll();
}

// The wrap is immediate: after a character in the last column the cursor is already at the
// start of the next row, and a row below the window scrolls it at once.
void ConsoleDevice::wrapAndScroll() {
  if (cursor.column > window.right) {
    cursor.column = window.left;
    ++cursor.row;
  }
  while (cursor.row > window.bottom) {
    scrollWindowUp();
    --cursor.row;
  }
}

// The console may hand over a cursor outside the window; the wrap and scroll of the first byte
// placed bring it in.
bool ConsoleDevice::cursorInWindow() const {
  return cursor.column >= window.left && cursor.column <= window.right &&
         cursor.row >= window.top && cursor.row <= window.bottom;
}

// As putChar byte after byte, with each run of bytes that go into cells handed to the host in
// one call, as far as the window's right column. A cursor outside the window (as the console
// may hand it over) takes one byte, as putChar does: its wrap and scroll bring it in.
void ConsoleDevice::putText(const uint8_t* bytes, uint32_t count) {
  const bool oneRow = window.top == window.bottom;
  if (count == 1 && !oneRow) {  // a key's echo
    putChar(bytes[0]);
    return;
  }
  const uint32_t text = textRunLength(bytes, count);  // the bytes before the first that moves it
  if (!oneRow && text == count) scrollAheadOf(count);
  uint32_t next = 0;
  while (next < count) {
    if (movesTheCursor(bytes[next])) {
      putChar(bytes[next++]);
      continue;
    }
    const bool inside = cursorInWindow();
    const uint32_t room = inside ? window.right - cursor.column + 1 : 1;
    const uint32_t most = inside && oneRow ? count - next : std::min(room, count - next);
    const uint32_t length =
        next < text ? std::min(most, text - next) : 1 + textRunLength(bytes + next + 1, most - 1);
    if (length >= room && inside && oneRow) {
      putRunInOneRow(bytes + next, length);
    } else {
      host_.writeCells(bytes + next, length, positionOf(cursor.column, cursor.row), TextAttribute);
      rowBlank_ = false;
      cursor.column += length;
      wrapAndScroll();
    }
    next += length;
  }
}

// A run that reaches the right edge of a window one row high: each part of it that fills the
// row to the edge is blanked at once by the scroll its wrap brings, so only what follows the
// last such part stays, from the left column on; the parts before it need not be written, and
// the row need be blanked but once. (Standard output that is no console leaves the device a
// window of one cell, where every byte is such a part.)
void ConsoleDevice::putRunInOneRow(const uint8_t* run, uint32_t length) {
  const uint32_t width = window.right - window.left + 1;
  const uint32_t room = window.right - cursor.column + 1;
  const uint32_t rest = (length - room) % width;
  scrollWindowUp();
  cursor.column = window.left + rest;
  if (rest == 0) return;
  host_.writeCells(run + length - rest, rest, positionOf(window.left, window.top), TextAttribute);
  rowBlank_ = false;
}

// The rows below the top move up by one within the window's columns; the top row is lost (there
// is no scroll-back) and the bottom row becomes spaces in TextAttribute.
//
// A window one row high has no rows below its top: the scroll would name an empty rectangle,
// which the console refuses without filling anything. Its one row is blanked instead, as
// clearWindow blanks each of its rows; a row blanked in this operation with nothing written
// into it since is blank already, and blanking it again would change nothing.
void ConsoleDevice::scrollWindowUp(uint32_t rows) {
  if (window.top == window.bottom) {
    if (!rowBlank_) host_.fillRows(windowRows(window.top, window.top), kSpace, TextAttribute);
    rowBlank_ = true;
    return;
  }
  const CellRectangle clip = windowRows(window.top, window.bottom);
  host_.scrollRectangle(windowRows(window.top + rows, window.bottom), clip,
                        positionOf(window.left, window.top), kSpace, TextAttribute);
}

// A run of text that is to scroll the window more than once, as a long echo does at the bottom
// row: the window scrolls by all those rows at once, and the run then goes into rows that stay.
// The screen afterwards is the same as with a scroll at each wrap. Only where none of the run
// would be scrolled away; the run, `count` bytes, holds no byte that moves the cursor.
void ConsoleDevice::scrollAheadOf(uint32_t count) {
  if (!cursorInWindow()) return;
  const uint32_t width = window.right - window.left + 1;
  const uint32_t wraps = (cursor.column - window.left + count) / width;
  if (cursor.row + wraps <= window.bottom + 1) return;  // a scroll at most
  const uint32_t scrolls = cursor.row + wraps - window.bottom;
  if (scrolls > cursor.row - window.top) return;
  scrollWindowUp(scrolls);
  cursor.row -= scrolls;
}

// The bytes are shown in their own code page, 1251, so that the program's texts appear as the
// Cyrillic they encode whatever the system's ANSI code page is; the console's own code page is
// back in force afterwards.
void ConsoleDevice::writeText(const char* bytes, int count) {
  const uint32_t notedCodePage = host_.outputCodePage();
  host_.setOutputCodePage(kTextCodePage);
  loadCursor();
  if (count > 0) putText(reinterpret_cast<const uint8_t*>(bytes), static_cast<uint32_t>(count));
  storeCursor();
  host_.setOutputCodePage(notedCodePage);
}

bool ConsoleDevice::write(const char* bytes, int count) {
  writeText(bytes, count);
  return true;
}
