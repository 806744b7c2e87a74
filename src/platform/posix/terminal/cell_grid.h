#pragma once

// The screen buffer the host keeps for itself: rows of cells, each a character (already turned
// from its byte by the code page in force when it was written) and a colour attribute. The
// operations behave as their Windows console counterparts: a run of cells goes on into the
// next row and stops at the end of the buffer, a cell outside the buffer is not written.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/console_host.h"

struct Cell {
  char32_t glyph = U' ';
  uint16_t attribute = 0x07;

  bool operator==(const Cell&) const = default;
};

class CellGrid {
 public:
  CellGrid(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool contains(CellPosition cell) const;
  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }

  void fillGlyph(char32_t glyph, uint32_t length, CellPosition start);
  void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start);
  void setGlyph(CellPosition cell, char32_t glyph);
  void setAttribute(CellPosition cell, uint16_t attribute);
  // Moves `source` so that its top left lands on `destination`; only cells inside `clip`
  // change, and the cells of `source` inside `clip` that nothing moved into get `fill`.
  void scroll(const CellRectangle& source, const CellRectangle& clip, CellPosition destination,
              Cell fill);

  // The cells changed since the last markShown() lie in rows firstChangedRow() to
  // lastChangedRow() and columns firstChangedColumn() to lastChangedColumn(); none when the
  // first row is greater than the last. A new grid counts as changed everywhere.
  int firstChangedRow() const { return changed_.top; }
  int lastChangedRow() const { return changed_.bottom; }
  int firstChangedColumn() const { return changed_.left; }
  int lastChangedColumn() const { return changed_.right; }
  void markShown();

  // How many rows a scroll moves the whole buffer up by, filling the bottom with `blank`: the
  // one move a terminal can make by itself. 0 for any other scroll.
  int wholeScrollUpRows(const CellRectangle& source, const CellRectangle& clip,
                        CellPosition destination, Cell fill) const;

 private:
  size_t index(int row, int column) const {
    return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
  }
  // The part of `rectangle` inside the buffer; empty when right < left or bottom < top.
  CellRectangle clipped(const CellRectangle& rectangle) const;
  template <typename Change>
  void changeRun(uint32_t length, CellPosition start, Change change);
  void touch(int top, int left, int bottom, int right);

  int rows_;
  int columns_;
  std::vector<Cell> cells_;  // row by row
  CellRectangle changed_;    // what changed since the last markShown()
};
