#include "screen_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The part of `r` inside a buffer of `rows` and `columns`.
template <typename Area>
Area intersection(const CellRectangle& r, int rows, int columns) {
  return {std::max<int>(r.left, 0), std::max<int>(r.top, 0), std::min<int>(r.right, columns - 1),
          std::min<int>(r.bottom, rows - 1)};
}

}  // namespace

ScreenBuffer::ScreenBuffer(int rows, int columns, Cell initial)
    : rows_(rows),
      columns_(columns),
      initial_(initial),
      rowTable_(static_cast<size_t>(rows), kInitialRow),
      changes_(static_cast<size_t>(rows), ColumnSpan{columns, -1}),
      changedTop_(rows),
      changedBottom_(-1) {
  // Room for every row's own cells besides the initial row, so that no row ever moves in
  // memory; untouched, the room costs nothing.
  const size_t room = (static_cast<size_t>(rows) + 1) * static_cast<size_t>(columns);
  cells_.reset(static_cast<Cell*>(std::malloc(std::max<size_t>(room, 1) * sizeof(Cell))));
  if (cells_ == nullptr) throw std::bad_alloc();
  std::uninitialized_fill_n(cells_.get(), columns, initial);
  spareRows_.reserve(static_cast<size_t>(rows));
  scratchRows_.reserve(static_cast<size_t>(rows));
  scratchChanges_.reserve(static_cast<size_t>(rows));
}

void ScreenBuffer::FreeMemory::operator()(Cell* cells) const {
  std::free(cells);
}

Cell* ScreenBuffer::writableRow(int row) {
  int& place = rowTable_[row];
  const auto columns = static_cast<size_t>(columns_);
  if (place == kInitialRow) {
    if (spareRows_.empty()) {
      place = usedRows_++;
    } else {
      place = spareRows_.back();
      spareRows_.pop_back();
    }
    std::memcpy(cells_.get() + static_cast<size_t>(place) * columns, cells_.get(),
                columns * sizeof(Cell));
  }
  return cells_.get() + static_cast<size_t>(place) * columns;
}

void ScreenBuffer::fillRow(int row, Cell fill) {
  if (fill == initial_) {
    if (rowTable_[row] != kInitialRow) spareRows_.push_back(rowTable_[row]);
    rowTable_[row] = kInitialRow;
    return;
  }
  std::fill_n(writableRow(row), columns_, fill);
}

// ---- Changes ----

void ScreenBuffer::noteChange(int row, int first, int last) {
  ColumnSpan& span = changes_[row];
  span.first = std::min(span.first, first);
  span.last = std::max(span.last, last);
  changedTop_ = std::min(changedTop_, row);
  changedBottom_ = std::max(changedBottom_, row);
}

void ScreenBuffer::noteRowsChanged(int top, int bottom) {
  for (int row = top; row <= bottom; ++row) changes_[row] = {0, columns_ - 1};
  if (top <= bottom) {
    changedTop_ = std::min(changedTop_, top);
    changedBottom_ = std::max(changedBottom_, bottom);
  }
}

void ScreenBuffer::markShown() {
  for (int row = changedTop_; row <= changedBottom_; ++row) changes_[row] = {columns_, -1};
  changedTop_ = rows_;
  changedBottom_ = -1;
  rowsMovedUp_ = 0;
}

// ---- Runs and single cells ----

// A run starts at `start` and goes on row after row; it ends at the end of the buffer. Only
// cells whose contents `change` really alters count as changed, so that blanking what is
// blank already changes nothing.
template <typename Change>
void ScreenBuffer::changeRun(uint32_t length, CellPosition start, Change change) {
  if (!contains(start.row, start.column)) return;
  uint32_t left = length;
  int column = start.column;
  for (int row = start.row; row < rows_ && left > 0; ++row) {
    const int end = static_cast<int>(std::min<uint32_t>(left, columns_ - column)) + column;
    left -= static_cast<uint32_t>(end - column);
    Cell probe = initial_;
    if (rowTable_[row] == kInitialRow && !change(probe)) {
      column = 0;
      continue;
    }
    Cell* const cells = writableRow(row);
    int first = end;
    int last = -1;
    for (int c = column; c < end; ++c) {
      if (change(cells[c])) {
        first = std::min(first, c);
        last = c;
      }
    }
    if (last >= 0) noteChange(row, first, last);
    column = 0;
  }
}

void ScreenBuffer::fillCharacter(char32_t character, uint32_t length, CellPosition start) {
  changeRun(length, start, [character](Cell& cell) {
    if (cell.character == character) return false;
    cell.character = character;
    return true;
  });
}

void ScreenBuffer::fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) {
  changeRun(length, start, [attribute](Cell& cell) {
    if (cell.attribute == attribute) return false;
    cell.attribute = attribute;
    return true;
  });
}

void ScreenBuffer::setCharacter(CellPosition cell, char32_t character) {
  if (!contains(cell.row, cell.column)) return;
  if (row_(cell.row)[cell.column].character == character) return;
  writableRow(cell.row)[cell.column].character = character;
  noteChange(cell.row, cell.column, cell.column);
}

void ScreenBuffer::setAttribute(CellPosition cell, uint16_t attribute) {
  if (!contains(cell.row, cell.column)) return;
  if (row_(cell.row)[cell.column].attribute == attribute) return;
  writableRow(cell.row)[cell.column].attribute = attribute;
  noteChange(cell.row, cell.column, cell.column);
}

void ScreenBuffer::set(int row, int column, Cell cell) {
  if (!contains(row, column)) return;
  if (row_(row)[column] == cell) return;
  writableRow(row)[column] = cell;
  noteChange(row, column, column);
}

// ---- Scrolling ----

void ScreenBuffer::scroll(const CellRectangle& source, const CellRectangle& clip,
                          CellPosition destination, Cell fill) {
  const Area from = intersection<Area>(source, rows_, columns_);
  const Area within = intersection<Area>(clip, rows_, columns_);
  if (from.empty() || within.empty()) return;
  // The offset is that of the rectangle as given: cutting it to the buffer moves no cell.
  const int rowShift = destination.row - source.top;
  const int columnShift = destination.column - source.left;
  if (columnShift == 0 && moveRows(from, within, rowShift, fill)) return;
  moveCells(from, within, rowShift, columnShift, fill);
}

// A move of whole rows up or down, with every row it changes inside the clip, is a new order
// of the row table: each row that something moves onto takes the moved row's place in
// cells_, and the rows left empty take the places nothing moves from any more, filled. Work
// in proportion to the rows, plus the cells filled. Returns false for any other scroll.
bool ScreenBuffer::moveRows(const Area& source, const Area& within, int rowShift, Cell fill) {
  const bool wholeRows = source.left == 0 && source.right == columns_ - 1 && within.left == 0 &&
                         within.right == columns_ - 1;
  const int sourceTop = source.top;
  const int sourceBottom = source.bottom;
  const long long shiftedTop = static_cast<long long>(sourceTop) + rowShift;
  const long long shiftedBottom = static_cast<long long>(sourceBottom) + rowShift;
  const int destinationTop = static_cast<int>(std::max<long long>(shiftedTop, 0));
  const int destinationBottom = static_cast<int>(std::min<long long>(shiftedBottom, rows_ - 1));
  const bool destinationInside =
      destinationTop > destinationBottom ||
      (destinationTop >= within.top && destinationBottom <= within.bottom);
  if (!wholeRows || sourceTop < within.top || sourceBottom > within.bottom || !destinationInside) {
    return false;
  }
  if (rowShift == 0) return true;

  scratchRows_.assign(rowTable_.begin(), rowTable_.end());
  scratchChanges_.assign(changes_.begin(), changes_.end());
  const std::vector<int>& before = scratchRows_;
  auto inSource = [&](int row) { return row >= sourceTop && row <= sourceBottom; };
  auto inDestination = [&](int row) { return row >= destinationTop && row <= destinationBottom; };
  auto movesAway = [&](int row) { return inDestination(row + rowShift); };
  for (int row = destinationTop; row <= destinationBottom; ++row) {
    rowTable_[row] = before[row - rowShift];
    changes_[row] = scratchChanges_[row - rowShift];
  }
  // The places given up: rows of the source whose contents went nowhere in the buffer, and
  // rows of the destination outside the source, whose contents were moved over.
  auto giveUp = [this](int place) {
    if (place != kInitialRow) spareRows_.push_back(place);
  };
  for (int row = sourceTop; row <= sourceBottom; ++row) {
    if (!movesAway(row)) giveUp(before[row]);
  }
  for (int row = destinationTop; row <= destinationBottom; ++row) {
    if (!inSource(row)) giveUp(before[row]);
  }
  for (int row = sourceTop; row <= sourceBottom; ++row) {
    if (inDestination(row)) continue;
    rowTable_[row] = kInitialRow;
    fillRow(row, fill);
  }

  // Up by k over the whole buffer: every row takes the row k below it, and the k rows at the
  // bottom are filled, so the source reaches from the bottom up to row k or above.
  const bool wholeBufferUp = within.top == 0 && within.bottom == rows_ - 1 && rowShift < 0 &&
                             sourceBottom == rows_ - 1 && shiftedTop <= 0 &&
                             sourceTop <= std::max(rows_ + rowShift, 0);
  const int top = std::min(sourceTop, destinationTop);
  const int bottom = std::max(sourceBottom, destinationBottom);
  if (wholeBufferUp) {
    // The rows carry their changes along; the filled ones changed everywhere.
    rowsMovedUp_ = static_cast<int>(std::min<long long>(rowsMovedUp_ - rowShift, rows_));
    for (int row = std::max(sourceTop, destinationBottom + 1); row <= sourceBottom; ++row) {
      changes_[row] = {0, columns_ - 1};
    }
    changedTop_ = std::min(changedTop_, top);
    changedBottom_ = std::max(changedBottom_, bottom);
  } else {
    noteRowsChanged(top, bottom);
  }
  return true;
}

// Any other scroll, cell by cell: the cells of the source are read before any is written, the
// cells of the source inside the clip are filled, then every moved cell inside the clip is put
// in place over the fill. Work in proportion to the rectangle.
void ScreenBuffer::moveCells(const Area& source, const Area& within, int rowShift, int columnShift,
                             Cell fill) {
  const int width = source.right - source.left + 1;
  scratchCells_.clear();
  for (int row = source.top; row <= source.bottom; ++row) {
    const Cell* const cells = row_(row);
    scratchCells_.insert(scratchCells_.end(), cells + source.left, cells + source.right + 1);
  }
  const int first = std::max<int>(source.left, within.left);
  const int last = std::min<int>(source.right, within.right);
  for (int row = std::max<int>(source.top, within.top);
       row <= std::min<int>(source.bottom, within.bottom) && first <= last; ++row) {
    if (first == 0 && last == columns_ - 1) {
      fillRow(row, fill);
    } else {
      std::fill(writableRow(row) + first, writableRow(row) + last + 1, fill);
    }
  }
  for (int row = source.top; row <= source.bottom; ++row) {
    const long long toRow = static_cast<long long>(row) + rowShift;
    if (toRow < within.top || toRow > within.bottom) continue;
    Cell* const target = writableRow(static_cast<int>(toRow));
    for (int column = source.left; column <= source.right; ++column) {
      const long long toColumn = static_cast<long long>(column) + columnShift;
      if (toColumn < within.left || toColumn > within.right) continue;
      target[toColumn] =
          scratchCells_[static_cast<size_t>(row - source.top) * width + (column - source.left)];
    }
  }
  // What may have changed: the clip's part of the source and of where it went.
  const long long top = std::min<long long>(source.top, source.top + rowShift);
  const long long bottom = std::max<long long>(source.bottom, source.bottom + rowShift);
  const long long left = std::min<long long>(source.left, source.left + columnShift);
  const long long right = std::max<long long>(source.right, source.right + columnShift);
  const int firstColumn = static_cast<int>(std::max<long long>(left, within.left));
  const int lastColumn = static_cast<int>(std::min<long long>(right, within.right));
  if (firstColumn > lastColumn) return;
  for (int row = static_cast<int>(std::max<long long>(top, within.top));
       row <= std::min<long long>(bottom, within.bottom); ++row) {
    noteChange(row, firstColumn, lastColumn);
  }
}
