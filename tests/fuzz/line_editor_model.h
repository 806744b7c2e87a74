#pragma once

// A small model of the console device's line editor and of the screen it echoes on, written
// from the key table alone, for the line editor's fuzzer to hold the device against.
//
// The screen is the whole buffer, one character and attribute per cell, as the in-memory host
// keeps it; the model writes only inside the window, so any cell outside it that differs from
// the model was touched by the device. Written bytes stand for their Windows-1251 characters
// (code page 1251 is in force while a line is read).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/console_host.h"

class LineEditorModel {
 public:
  struct Cell {
    char32_t character = U' ';
    uint16_t attribute = 0;
    bool operator==(const Cell&) const = default;
  };

  static constexpr int kLineBufferSize = 256;
  static constexpr int kMaxLineBytes = 254;

  // The screen as it stands before the first line, row by row; the window and the cursor in it.
  LineEditorModel(std::vector<Cell> cells, int columns, const CellRectangle& window,
                  CellPosition cursor, uint8_t attribute);

  // Starts a line: the cursor comes from the console, the line is empty.
  void startLine(CellPosition cursor);
  // One key event as the console reports it; true when it finished the line.
  bool onKey(const KeyEvent& key);

  const std::vector<Cell>& cells() const { return cells_; }
  CellPosition cursor() const;
  // The line buffer up to the line's length: the typed bytes, then CR LF once it is finished.
  std::span<const uint8_t> line() const { return {line_.data(), static_cast<size_t>(lineLength_)}; }

 private:
  enum class Action { None, Byte, Home, Left, Right, End };
  struct Meaning {
    Action action = Action::None;
    uint8_t byte = 0;
  };

  Meaning meaningOf(const KeyEvent& key);
  bool act(Meaning meaning);
  void typeByte(uint8_t byte);
  void erase();
  void echo(uint8_t byte);
  void scrollUp();
  Cell& cell(int column, int row) { return cells_[static_cast<size_t>(row) * columns_ + column]; }

  std::vector<Cell> cells_;
  int columns_;
  int left_, top_, right_, bottom_;  // the window, inclusive
  int column_ = 0, row_ = 0;         // the screen cursor
  uint8_t attribute_;

  std::vector<uint8_t> line_ = std::vector<uint8_t>(kLineBufferSize);
  int lineCursor_ = 0;
  int lineLength_ = 0;
  uint8_t altCode_ = 0;  // composed on the keypad while Alt is held; outlives a line
};
