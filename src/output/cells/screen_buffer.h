#pragma once

// A console screen buffer: rows of cells, each a character and a colour attribute, with the
// cell operations of the Windows console. Every host that keeps its own screen (the terminal
// host, the in-memory host of the tests) keeps it in one of these, so they all agree on what an
// operation does, down to its edges:
//
//   - A run of cells (fillCharacter, fillAttribute) starts at a cell of the buffer and goes on
//     into the following rows; it stops at the end of the buffer. A run that starts outside the
//     buffer changes nothing.
//   - A single cell outside the buffer is not written; nor is a cell of a written run
//     (writeCells) that lies outside.
//   - A scroll moves the cells of its rectangle by the offset from the rectangle's top left to
//     the destination. Whatever of the rectangle lies outside the buffer is not there to move:
//     the rectangle is first cut to the buffer. Only cells inside the clip rectangle (cut to the
//     buffer as well) change. A cell that something moves onto takes what moved; a cell of the
//     cut rectangle that its contents left and nothing moved onto is "left empty" and takes the
//     fill. So where the rectangle reached outside the buffer, the cells that would have taken
//     the outside's (missing) contents are filled, not left as they were.
//
// Positions are given as (row, column) everywhere, except in the operations that mirror the
// console's, which take its CellPosition and CellRectangle.
//
// A row keeps cells of its own only as far to the right as it was written (beyond them it reads
// the initial cell), so a new buffer costs little however large, writing a short line into a
// wide row copies no more than the line, and blanking what is blank does nothing; a scroll of
// whole rows swaps rows, not cells. The buffer notes which cells changed since it was
// last marked shown, a span of columns a row, for a host that shows it somewhere and sends
// only what changed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console_host.h"

// Light grey on black: a console's attribute at the start, shown in a terminal's own colours.
inline constexpr uint16_t kDefaultAttribute = 0x07;

struct Cell {
  char32_t character = U' ';
  uint16_t attribute = kDefaultAttribute;

  bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
 public:
  // The rows a new buffer has room for at once, and a renderer of one for what it shows: a
  // window larger than this grows its storage as its rows are first written.
  static constexpr int kRowsAtFirst = 32;

  ScreenBuffer(int rows, int columns, Cell initial = {});

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool contains(int row, int column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
  }
  // The cells of a row, read by column.
  class RowCells {
   public:
    RowCells(const Cell* cells, int width, const Cell& initial)
        : cells_(cells), width_(width), initial_(initial) {}
    const Cell& operator[](int column) const { return column < width_ ? cells_[column] : initial_; }
    // The row's own cells, width() of them; the initial cell follows.
    const Cell* data() const { return cells_; }
    int width() const { return width_; }

   private:
    const Cell* cells_;
    int width_;  // the row's own cells; from here on the initial cell
    const Cell& initial_;
  };
  RowCells row(int row) const {
    const int place = lineOf_[row];
    if (place == 0) return {nullptr, 0, initial_};
    const Row& line = lines_[static_cast<size_t>(place - 1)];
    return {line.cells.data(), line.width, initial_};
  }
  const Cell& at(int row, int column) const { return this->row(row)[column]; }

  // ---- The console's operations ----
  void fillCharacter(char32_t character, uint32_t length, CellPosition start);
  void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start);
  // The rows of `area` one after the other, each as a run of its width from its left column
  // (so a row reaching past the buffer's right edge goes on into the next row), every cell
  // becoming `fill`.
  void fillRows(const CellRectangle& area, Cell fill);
  void setCharacter(CellPosition cell, char32_t character);
  void setAttribute(CellPosition cell, uint16_t attribute);
  // `length` cells of one row from `start` on become the characters `glyphOf(bytes[i])` in
  // `attribute`, as writeCharacter and writeAttribute would make them one by one. The cells
  // written count as changed, without a look at what they held: text is rarely written over
  // itself. glyphOf gives every printable ASCII byte (0x20 to 0x7E) as itself, as every code
  // page does: a run of nothing else, the commonest text, is written without it.
  template <typename GlyphOf>
  void writeCells(CellPosition start, const uint8_t* bytes, uint32_t length, uint16_t attribute,
                  GlyphOf glyphOf);
  // One cell, as writeCells writes a run of one: the commonest write, a typed key's echo.
  void writeCell(CellPosition cell, char32_t character, uint16_t attribute) {
    if (!contains(cell.row, cell.column)) return;
    cellToWrite(cell.row, cell.column) = {character, attribute};
    noteChange(cell.row, cell.column, cell.column);
  }
  // Moves `source` so that its top left lands on `destination`, within `clip` (see above).
  void scroll(const CellRectangle& source, const CellRectangle& clip, CellPosition destination,
              Cell fill);

  // A cell put in place directly (a test setting a screen up); outside the buffer, nothing.
  void set(int row, int column, Cell cell);

  // ---- What changed since the buffer was last marked shown ----
  // Rows firstChangedRow() to lastChangedRow() may hold changes (none when the first is greater
  // than the last); in each, columns changedColumns(row).first to .last (none when first is
  // greater). A new buffer has no changes: it is taken to be shown as it starts.
  struct ColumnSpan {
    int first;
    int last;
  };
  int firstChangedRow() const { return changedTop_; }
  int lastChangedRow() const { return changedBottom_; }
  ColumnSpan changedColumns(int row) const {
    const int place = lineOf_[row];
    return place == 0 ? ColumnSpan{columns_, -1} : lines_[static_cast<size_t>(place - 1)].changed;
  }
  // Rows moved up by whole-buffer scrolls (every column, from some row to the bottom, onto the
  // top row, nothing clipped) since the last markShown(), as many as the buffer has at most.
  // A row that any other scroll moved counts as changed in every column instead. A row carries
  // its changes with it when it moves, so a viewer that moves its own rows up as many brings
  // them in line.
  int rowsMovedUp() const { return rowsMovedUp_; }
  void markShown();

 private:
  struct Row {
    // The row's own cells are the first `width` of `cells`; from there on it reads the initial
    // cell. Blanking a row sets its width to 0 and keeps the storage, whatever it still holds
    // beyond the width, for the next write: a row is allocated once, however often it scrolls.
    std::vector<Cell> cells;
    int width = 0;
    ColumnSpan changed;  // the columns changed since the buffer was last shown
  };
  // An inclusive rectangle in plain ints, so that shifting it cannot overflow.
  struct Area {
    int left;
    int top;
    int right;
    int bottom;

    bool empty() const { return right < left || bottom < top; }
  };

  // The row's own cells, as far as `end` at least (the new ones the initial cell). A row wide
  // enough already is found at once; only a row that grows takes the call.
  Cell* writableRow(int row, int end) {
    const int place = lineOf_[row];
    if (place != 0) {
      Row& line = lines_[static_cast<size_t>(place - 1)];
      if (line.width >= end) return line.cells.data();
    }
    return widenedRow(row, end, end);
  }
  // As widenedRow, at once for a row that has room and needs no blank cells.
  Cell* cellsToWrite(int row, int first, int end) {
    const int place = lineOf_[row];
    if (place != 0) {
      Row& line = lines_[static_cast<size_t>(place - 1)];
      if (line.width >= first && line.cells.size() >= static_cast<size_t>(end)) {
        if (line.width < end) {
          if (line.width == 0) ++rowsWithCells_;
          line.width = end;
        }
        return line.cells.data();
      }
    }
    return widenedRow(row, first, end);
  }
  // The row's own cells made as far as `end`: those from its width up to `blankEnd` become the
  // initial cell, those from `blankEnd` to `end` are left for the caller to write, every one.
  Cell* widenedRow(int row, int blankEnd, int end);
  // Cells become the bytes as characters in `attribute`, from the first of `count` on, while the
  // bytes are printable ASCII (0x20 to 0x7E): the number written, which may stop up to 15
  // short of the first byte that is not.
  static int writeAscii(Cell* cells, const uint8_t* bytes, int count, uint16_t attribute);
  // The columns [first, end) of a run of `length` cells from `start` that lie inside the
  // buffer; false when none does.
  bool runInRow(CellPosition start, uint32_t length, int& first, int& end) const {
    if (start.row < 0 || start.row >= rows_) return false;
    first = std::max<int>(start.column, 0);
    end = static_cast<int>(
        std::min<long long>(start.column + static_cast<long long>(length), columns_));
    return first < end;
  }
  // The row's state, made for it if it has none yet. (It may move the others: hold no
  // reference to a Row across it.)
  Row& line(int row) {
    const int place = lineOf_[row];
    return place != 0 ? lines_[static_cast<size_t>(place - 1)] : newLine(row);
  }
  Row& newLine(int row);
  // The cell at `column` of the row, to be written whole (writeCell).
  Cell& cellToWrite(int row, int column) {
    const int place = lineOf_[row];
    if (place != 0) {
      Row& line = lines_[static_cast<size_t>(place - 1)];
      if (line.width > column) return line.cells[static_cast<size_t>(column)];
    }
    return widenedRow(row, column, column + 1)[column];
  }
  // The row becomes `fill` in every cell; it gives its cells up when that is the initial cell.
  void fillRow(int row, Cell fill);
  template <typename Change>
  void changeRun(uint32_t length, CellPosition start, Change change);
  void noteChange(int row, int first, int last) {
    ColumnSpan& span = line(row).changed;
    span.first = std::min(span.first, first);
    span.last = std::max(span.last, last);
    changedTop_ = std::min(changedTop_, row);
    changedBottom_ = std::max(changedBottom_, row);
  }
  void noteRowsChanged(int top, int bottom);
  bool moveRows(const Area& source, const Area& within, int rowShift, Cell fill);
  void moveWholeBufferUp(int rows, Cell fill);
  void moveCells(const Area& source, const Area& within, int rowShift, int columnShift, Cell fill);

  int rows_;
  int columns_;
  Cell initial_;
  // The state of the rows that have any (cells or changes), in no order; lineOf_ gives each row's
  // place in it counted from 1, 0 for a row that never had cells or changes (so that a new
  // buffer's are all zero, made in one stroke). A scroll of whole rows swaps places.
  std::vector<Row> lines_;
  std::vector<int> lineOf_;
  int rowsWithCells_ = 0;  // rows with cells of their own
  int changedTop_;         // the rows that may hold changes
  int changedBottom_;
  int rowsMovedUp_ = 0;
  std::vector<Cell> scratchCells_;  // reused by moveCells: the source's cells
};

template <typename GlyphOf>
void ScreenBuffer::writeCells(CellPosition start, const uint8_t* bytes, uint32_t length,
                              uint16_t attribute, GlyphOf glyphOf) {
  int first;
  int end;
  if (!runInRow(start, length, first, end)) return;
  Cell* const cells = cellsToWrite(start.row, first, end);
  const uint8_t* const from = bytes + (first - start.column);
  for (int column = first + writeAscii(cells + first, from, end - first, attribute); column < end;
       ++column) {
    cells[column] = {glyphOf(from[column - first]), attribute};
  }
  noteChange(start.row, first, end - 1);
}
