#include "cells/screen_buffer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "console/control_bytes.h"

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
      lineOf_(static_cast<size_t>(rows)),
      changedTop_(rows),
      changedBottom_(-1) {
  lines_.reserve(static_cast<size_t>(std::min(rows, kRowsAtFirst)));
}

ScreenBuffer::Row& ScreenBuffer::newLine(int row) {
  lines_.push_back(Row{{}, 0, ColumnSpan{columns_, -1}});
  lineOf_[row] = static_cast<int>(lines_.size());
  return lines_.back();
}

// Storage grows to twice what it was at least (to a row's width at most), so that a row typed
// into cell by cell reallocates a few times, not at every cell.
Cell* ScreenBuffer::widenedRow(int row, int blankEnd, int end) {
  constexpr size_t kLeastRoom = 16;
  Row& line = this->line(row);
  std::vector<Cell>& cells = line.cells;
  if (cells.size() < static_cast<size_t>(end)) {
    const size_t room = std::max({static_cast<size_t>(end), 2 * cells.size(), kLeastRoom});
    cells.resize(std::min(room, static_cast<size_t>(columns_)), initial_);
  }
  if (line.width < end) {
    if (line.width == 0) ++rowsWithCells_;
    if (line.width < blankEnd) std::fill(&cells[line.width], cells.data() + blankEnd, initial_);
    line.width = end;
  }
  return cells.data();
}

// A row given up keeps its room, so writing it again allocates nothing.
void ScreenBuffer::fillRow(int row, Cell fill) {
  if (fill == initial_) {
    if (lineOf_[row] == 0) return;
    Row& line = lines_[static_cast<size_t>(lineOf_[row] - 1)];
    if (line.width != 0) --rowsWithCells_;
    line.width = 0;
    return;
  }
  std::fill_n(writableRow(row, columns_), columns_, fill);
}

// ---- Changes ----

void ScreenBuffer::noteRowsChanged(int top, int bottom) {
  for (int row = top; row <= bottom; ++row) line(row).changed = {0, columns_ - 1};
  if (top <= bottom) {
    changedTop_ = std::min(changedTop_, top);
    changedBottom_ = std::max(changedBottom_, bottom);
  }
}

void ScreenBuffer::markShown() {
  for (int row = changedTop_; row <= changedBottom_; ++row) {
    if (lineOf_[row] != 0) lines_[static_cast<size_t>(lineOf_[row] - 1)].changed = {columns_, -1};
  }
  changedTop_ = rows_;
  changedBottom_ = -1;
  rowsMovedUp_ = 0;
}

// ---- Runs and single cells ----

// A run starts at `start` and goes on row after row; it ends at the end of the buffer. Only
// cells whose contents `change` really alters count as changed, so that blanking what is
// blank already changes nothing, and costs nothing in a row without cells of its own.
template <typename Change>
void ScreenBuffer::changeRun(uint32_t length, CellPosition start, Change change) {
  if (!contains(start.row, start.column)) return;
  Cell probe = initial_;
  const bool changesInitial = change(probe);
  if (!changesInitial && rowsWithCells_ == 0) return;
  uint32_t left = length;
  int column = start.column;
  for (int row = start.row; row < rows_ && left > 0; ++row) {
    const int end = static_cast<int>(std::min<uint32_t>(left, columns_ - column)) + column;
    left -= static_cast<uint32_t>(end - column);
    // Beyond a row's own cells the initial cell, which this change leaves as it is.
    const int reach = changesInitial ? end : std::min(end, this->row(row).width());
    if (reach <= column) {
      column = 0;
      continue;
    }
    Cell* const cells = writableRow(row, reach);
    int first = reach;
    int last = -1;
    for (int c = column; c < reach; ++c) {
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

void ScreenBuffer::fillRows(const CellRectangle& area, Cell fill) {
  // A blank buffer blanked: nothing to look at.
  if (area.right < area.left || (fill == initial_ && rowsWithCells_ == 0)) return;
  const auto width = static_cast<uint32_t>(area.right - area.left + 1);
  for (int row = area.top; row <= area.bottom; ++row) {
    changeRun(width, {area.left, static_cast<int16_t>(row)}, [fill](Cell& cell) {
      if (cell == fill) return false;
      cell = fill;
      return true;
    });
  }
}

void ScreenBuffer::setCharacter(CellPosition cell, char32_t character) {
  if (!contains(cell.row, cell.column)) return;
  if (at(cell.row, cell.column).character == character) return;
  writableRow(cell.row, cell.column + 1)[cell.column].character = character;
  noteChange(cell.row, cell.column, cell.column);
}

void ScreenBuffer::setAttribute(CellPosition cell, uint16_t attribute) {
  if (!contains(cell.row, cell.column)) return;
  if (at(cell.row, cell.column).attribute == attribute) return;
  writableRow(cell.row, cell.column + 1)[cell.column].attribute = attribute;
  noteChange(cell.row, cell.column, cell.column);
}

void ScreenBuffer::set(int row, int column, Cell cell) {
  if (!contains(row, column)) return;
  if (at(row, column) == cell) return;
  writableRow(row, column + 1)[column] = cell;
  noteChange(row, column, column);
}

// Sixteen cells a step: the bytes interleaved with zeros twice (each becoming a character of 32
// bits), then with the attribute (and the cell's two bytes of padding, zero), as a processor
// with vectors of 16 bytes does it in a few instructions; a step whose bytes are not all in
// 0x20 to 0x7E (b - 0x20 below 0x5F) ends the run.
int ScreenBuffer::writeAscii(Cell* cells, const uint8_t* bytes, int count, uint16_t attribute) {
  int column = 0;
#if defined(__GNUC__)
  if constexpr (std::endian::native == std::endian::little) {
    using Vector8 = uint8_t __attribute__((vector_size(16)));
    using Vector16 = uint16_t __attribute__((vector_size(16)));
    using Vector32 = uint32_t __attribute__((vector_size(16)));
    using Lanes = uint64_t __attribute__((vector_size(16)));
    static_assert(sizeof(Cell) == 8 && offsetof(Cell, attribute) == 4);
    const Vector8 zero8{};
    const Vector16 zero16{};
    const Vector32 attributes{attribute, attribute, attribute, attribute};
    // The characters of four cells, then the four cells themselves.
    const auto putQuarter = [&attributes](Cell* to, Vector16 quarter) {
      const Vector32 characters = reinterpret_cast<Vector32>(quarter);
      const Vector32 low = __builtin_shufflevector(characters, attributes, 0, 4, 1, 5);
      const Vector32 high = __builtin_shufflevector(characters, attributes, 2, 6, 3, 7);
      std::memcpy(static_cast<void*>(to), &low, sizeof low);
      std::memcpy(static_cast<void*>(to + 2), &high, sizeof high);
    };
    const auto putHalf = [&](Cell* to, Vector8 half) {
      const Vector16 words = reinterpret_cast<Vector16>(half);
      putQuarter(to, __builtin_shufflevector(words, zero16, 0, 8, 1, 9, 2, 10, 3, 11));
      putQuarter(to + 4, __builtin_shufflevector(words, zero16, 4, 12, 5, 13, 6, 14, 7, 15));
    };
    const auto printable = [](Vector8 text) {
      const Lanes outside = reinterpret_cast<Lanes>((text - 0x20) > 0x5E);
      return (outside[0] | outside[1]) == 0;
    };
    for (; count - column >= 16; column += 16) {
      Vector8 text;
      std::memcpy(&text, bytes + column, sizeof text);
      if (!printable(text)) return column;
      putHalf(cells + column, __builtin_shufflevector(text, zero8, 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                                      20, 5, 21, 6, 22, 7, 23));
      putHalf(cells + column + 8, __builtin_shufflevector(text, zero8, 8, 24, 9, 25, 10, 26, 11, 27,
                                                          12, 28, 13, 29, 14, 30, 15, 31));
    }
    if (count - column >= 8) {
      Vector8 text = {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                      0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
      std::memcpy(&text, bytes + column, 8);
      if (!printable(text)) return column;
      putHalf(cells + column, __builtin_shufflevector(text, zero8, 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                                      20, 5, 21, 6, 22, 7, 23));
      column += 8;
    }
  }
#endif
  for (; column < count && isPrintableAscii(bytes[column]); ++column) {
    cells[column] = {bytes[column], attribute};
  }
  return column;
}

// ---- Scrolling ----

void ScreenBuffer::scroll(const CellRectangle& source, const CellRectangle& clip,
                          CellPosition destination, Cell fill) {
  // The commonest scroll, told at once: every row up by a few, within the whole buffer.
  const int up = source.top;
  if (clip.left == 0 && clip.top == 0 && clip.right == columns_ - 1 && clip.bottom == rows_ - 1 &&
      source.left == 0 && source.right == columns_ - 1 && source.bottom == rows_ - 1 &&
      destination.column == 0 && destination.row == 0 && up > 0 && 2 * up <= rows_) {
    moveWholeBufferUp(up, fill);
    return;
  }
  const Area from = intersection<Area>(source, rows_, columns_);
  const Area within = intersection<Area>(clip, rows_, columns_);
  if (from.empty() || within.empty()) return;
  // The offset is that of the rectangle as given: cutting it to the buffer moves no cell.
  const int rowShift = destination.row - source.top;
  const int columnShift = destination.column - source.left;
  if (columnShift == 0 && moveRows(from, within, rowShift, fill)) return;
  moveCells(from, within, rowShift, columnShift, fill);
}

// A move of whole rows up or down, with every row it changes inside the clip, swaps rows: each
// row that something moves onto swaps with the row that moves there, in the order that takes
// every row once (from the top for a move up, from the bottom for one down), and what the
// swaps leave in the source's other rows is filled. Work in proportion to the rows, plus the
// cells filled. Returns false for any other scroll.
bool ScreenBuffer::moveRows(const Area& source, const Area& within, int rowShift, Cell fill) {
  const bool wholeRows = source.left == 0 && source.right == columns_ - 1 && within.left == 0 &&
                         within.right == columns_ - 1;
  const long long shiftedTop = static_cast<long long>(source.top) + rowShift;
  const long long shiftedBottom = static_cast<long long>(source.bottom) + rowShift;
  const int destinationTop = static_cast<int>(std::max<long long>(shiftedTop, 0));
  const int destinationBottom = static_cast<int>(std::min<long long>(shiftedBottom, rows_ - 1));
  const bool destinationInside =
      destinationTop > destinationBottom ||
      (destinationTop >= within.top && destinationBottom <= within.bottom);
  if (!wholeRows || source.top < within.top || source.bottom > within.bottom ||
      !destinationInside) {
    return false;
  }
  if (rowShift == 0) return true;
  // (Up by more than half the buffer, the rows between the destination and the source keep
  // what they hold: no rotation.)
  if (rowShift < 0 && source.top == -rowShift && source.bottom == rows_ - 1 &&
      source.top <= rows_ + rowShift && within.top == 0 && within.bottom == rows_ - 1) {
    moveWholeBufferUp(-rowShift, fill);
    return true;
  }

  if (rowShift < 0) {
    for (int row = destinationTop; row <= destinationBottom; ++row) {
      std::swap(lineOf_[row], lineOf_[row - rowShift]);
    }
  } else {
    for (int row = destinationBottom; row >= destinationTop; --row) {
      std::swap(lineOf_[row], lineOf_[row - rowShift]);
    }
  }
  for (int row = source.top; row <= source.bottom; ++row) {
    if (row < destinationTop || row > destinationBottom) fillRow(row, fill);
  }

  // Up by k over the whole buffer: every row takes the row k below it, and the k rows at the
  // bottom are filled, so the source reaches from the bottom up to row k or above.
  const bool wholeBufferUp = within.top == 0 && within.bottom == rows_ - 1 && rowShift < 0 &&
                             source.bottom == rows_ - 1 && shiftedTop <= 0 &&
                             source.top <= std::max(rows_ + rowShift, 0);
  const int top = std::min(source.top, destinationTop);
  const int bottom = std::max(source.bottom, destinationBottom);
  if (wholeBufferUp) {
    // The rows carry their changes along; the filled ones changed everywhere.
    rowsMovedUp_ = static_cast<int>(std::min<long long>(rowsMovedUp_ - rowShift, rows_));
    for (int row = std::max(source.top, destinationBottom + 1); row <= source.bottom; ++row) {
      line(row).changed = {0, columns_ - 1};
    }
    changedTop_ = std::min(changedTop_, top);
    changedBottom_ = std::max(changedBottom_, bottom);
  } else {
    noteRowsChanged(top, bottom);
  }
  return true;
}

// Every row up by `rows` onto the top row, the commonest scroll of all (a console's window
// scrolling as text runs off its bottom): the rows' places rotate, and the rows that come in at
// the bottom are filled.
void ScreenBuffer::moveWholeBufferUp(int rows, Cell fill) {
  int* const places = lineOf_.data();
  constexpr int kFewRows = 16;  // the top rows' places held aside while the rest move up
  if (rows <= kFewRows) {
    int top[kFewRows];
    std::memcpy(top, places, static_cast<size_t>(rows) * sizeof *places);
    std::memmove(places, places + rows, static_cast<size_t>(rows_ - rows) * sizeof *places);
    std::memcpy(places + rows_ - rows, top, static_cast<size_t>(rows) * sizeof *places);
  } else {
    std::rotate(places, places + rows, places + rows_);
  }
  const bool blank = fill == initial_;
  for (int row = rows_ - rows; row < rows_; ++row) {
    Row& line = this->line(row);
    if (blank) {
      if (line.width != 0) --rowsWithCells_;
      line.width = 0;
    } else {
      fillRow(row, fill);
    }
    line.changed = {0, columns_ - 1};
  }
  rowsMovedUp_ = std::min(rowsMovedUp_ + rows, rows_);
  changedTop_ = 0;
  changedBottom_ = rows_ - 1;
}

// Any other scroll, cell by cell: the cells of the source are read before any is written, the
// cells of the source inside the clip are filled, then every moved cell inside the clip is put
// in place over the fill. Work in proportion to the rectangle.
void ScreenBuffer::moveCells(const Area& source, const Area& within, int rowShift, int columnShift,
                             Cell fill) {
  const int width = source.right - source.left + 1;
  scratchCells_.clear();
  for (int row = source.top; row <= source.bottom; ++row) {
    const RowCells cells = this->row(row);
    for (int column = source.left; column <= source.right; ++column) {
      scratchCells_.push_back(cells[column]);
    }
  }
  const int first = std::max<int>(source.left, within.left);
  const int last = std::min<int>(source.right, within.right);
  for (int row = std::max<int>(source.top, within.top);
       row <= std::min<int>(source.bottom, within.bottom) && first <= last; ++row) {
    if (first == 0 && last == columns_ - 1) {
      fillRow(row, fill);
    } else {
      Cell* const cells = writableRow(row, last + 1);
      std::fill(cells + first, cells + last + 1, fill);
    }
  }
  for (int row = source.top; row <= source.bottom; ++row) {
    const long long toRow = static_cast<long long>(row) + rowShift;
    if (toRow < within.top || toRow > within.bottom) continue;
    Cell* const target = writableRow(static_cast<int>(toRow), columns_);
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
