#pragma once

// A console screen buffer: rows of cells, each a character and a colour attribute, with the
// cell operations of the Windows console. Every host that keeps its own screen (the terminal
// host, the in-memory host of the tests) keeps it in one of these, so they all agree on what an
// operation does, down to its edges:
//
//   - A run of cells (fillCharacter, fillAttribute) starts at a cell of the buffer and goes on
//     into the following rows; it stops at the end of the buffer. A run that starts outside the
//     buffer changes nothing.
//   - A single cell outside the buffer is not written.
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
// The buffer keeps a table of rows, so a scroll that moves whole rows moves them by their place
// in the table, not cell by cell. A row that still holds nothing but the initial cell has no
// cells of its own (it reads one shared row), so a new buffer costs little however large, and
// blanking a blank row does nothing. The buffer notes which cells changed since it was last
// marked shown, row by row, for a host that shows it somewhere and sends only what changed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "console_host.h"

struct Cell {
  char32_t character = U' ';
  uint16_t attribute = 0x07;

  bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
 public:
  ScreenBuffer(int rows, int columns, Cell initial = {});

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool contains(int row, int column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
  }
  const Cell& at(int row, int column) const { return row_(row)[column]; }
  // The cells of a row, columns() of them.
  const Cell* row(int row) const { return row_(row); }

  // ---- The console's operations ----
  void fillCharacter(char32_t character, uint32_t length, CellPosition start);
  void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start);
  void setCharacter(CellPosition cell, char32_t character);
  void setAttribute(CellPosition cell, uint16_t attribute);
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
  ColumnSpan changedColumns(int row) const { return changes_[row]; }
  // Rows moved up by whole-buffer scrolls (every column, from some row to the bottom, onto the
  // top row, nothing clipped) since the last markShown(), as many as the buffer has at most.
  // A row that any other scroll moved counts as changed in every column instead. A row carries
  // its changes with it when it moves, so a viewer that moves its own rows up as many brings
  // them in line.
  int rowsMovedUp() const { return rowsMovedUp_; }
  void markShown();

 private:
  // The place in cells_ of a row that holds only the initial cell, which no row writes.
  static constexpr int kInitialRow = 0;

  const Cell* row_(int row) const {
    return cells_.get() + static_cast<size_t>(rowTable_[row]) * static_cast<size_t>(columns_);
  }
  // The row's own cells, made from the initial row if it has none yet.
  Cell* writableRow(int row);
  // The row becomes `fill` in every cell; it gives its cells back when that is the initial cell.
  void fillRow(int row, Cell fill);
  // An inclusive rectangle in plain ints, so that shifting it cannot overflow.
  struct Area {
    int left;
    int top;
    int right;
    int bottom;

    bool empty() const { return right < left || bottom < top; }
  };
  template <typename Change>
  void changeRun(uint32_t length, CellPosition start, Change change);
  void noteChange(int row, int first, int last);
  void noteRowsChanged(int top, int bottom);
  bool moveRows(const Area& source, const Area& within, int rowShift, Cell fill);
  void moveCells(const Area& source, const Area& within, int rowShift, int columnShift, Cell fill);

  int rows_;
  int columns_;
  Cell initial_;
  // Room for rows of cells, in no particular order: the first is the initial row, the next
  // usedRows_ - 1 are rows' own, the rest not yet written. Raw memory, so that room not yet used
  // costs nothing (a row is copied in whole from the initial row when it is first used).
  struct FreeMemory {
    void operator()(Cell* cells) const;
  };
  std::unique_ptr<Cell[], FreeMemory> cells_;
  int usedRows_ = 1;
  std::vector<int> rowTable_;        // row number → its place in cells_ (in rows)
  std::vector<int> spareRows_;       // places in cells_ no row uses
  std::vector<ColumnSpan> changes_;  // by row: the columns changed in it
  int changedTop_;                   // the rows that may hold changes
  int changedBottom_;
  int rowsMovedUp_ = 0;
  std::vector<int> scratchRows_;            // reused by moveRows: the row table before the move
  std::vector<ColumnSpan> scratchChanges_;  // reused by moveRows: the changes before the move
  std::vector<Cell> scratchCells_;          // reused by moveCells: the source's cells
};
