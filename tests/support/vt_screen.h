#pragma once

// A terminal in memory that understands the sequences the screen renderer sends, and nothing
// more, so that tests can replay a renderer's bytes and compare the screen they make with the
// screen buffer the renderer was showing. Its bytes are UTF-8.
//
//   printable characters   written at the cursor, which then moves right; after the last
//                          column the cursor waits to wrap (automatic wrapping on) and the next
//                          character goes to the start of the next row, scrolling at the bottom
//   CR, LF, BS             to the left column, one row down (scrolling at the bottom), one
//                          column left
//   ESC [ r ; c H          CUP, 1-based, parameters left out meaning 1
//   ESC [ n A, B, C, D     CUU, CUD, CUF, CUB, stopping at the edges
//   ESC [ J, ESC [ K       ED and EL from the cursor to the end of the screen or row
//   ESC [ n M              DL: n rows deleted at the cursor's row, blank rows in at the bottom
//   ESC [ ... m            SGR: 0, 30-37, 40-47, 90-97, 100-107, as Windows attributes
//   ESC [ ? 7 l / h        automatic wrapping off and on
//
// Anything else is not understood: the screen notes it (understood() turns false), which a test
// should treat as a failure. As on a real terminal, an ESC cuts short a sequence or a UTF-8
// character left unfinished (the character then shows as U+FFFD), as after a write that stopped
// halfway.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cells/screen_buffer.h"

class VtScreen {
 public:
  // A screen of `rows` and `columns`, every cell `initial` (what an earlier program left).
  VtScreen(int rows, int columns, Cell initial = {});
  // The screen as new, of `rows` and `columns`: a test that makes many reuses its cells' room.
  void reset(int rows, int columns, Cell initial = {});

  void feed(std::string_view bytes);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& at(int row, int column) const { return cells_[row * columns_ + column]; }
  const Cell* row(int row) const { return &cells_[static_cast<size_t>(row) * columns_]; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool understood() const { return understood_; }
  // The rows as UTF-8, trailing blanks kept.
  std::vector<std::string> text() const;

 private:
  void byte(uint8_t b);
  void character(char32_t c);
  void control(char final);
  void lineFeed();
  void eraseCells(int row, int from, int to);
  void deleteRows(int count);
  void selectGraphicRendition();
  int parameter(size_t index, int otherwise) const;

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool wrapPending_ = false;
  bool autowrap_ = true;
  uint16_t attribute_ = 0x07;
  bool understood_ = true;

  enum class State { Ground, Escape, Sequence };
  State state_ = State::Ground;
  static constexpr size_t kMostParameters = 16;
  bool privateMarker_ = false;       // the sequence began with "?"
  int parameters_[kMostParameters];  // the sequence's parameters, -1 where left out
  size_t parameterCount_ = 0;
  bool badSequence_ = false;  // a byte no sequence of ours has
  char32_t utf8_ = 0;         // the character being decoded
  int utf8Left_ = 0;          // its continuation bytes still to come
};
