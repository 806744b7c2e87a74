/*
 * Keeps the cells in one row-major vector and beside it a single rectangle that bounds what was
 * written since the last markShown(). Fills, single-cell writes and scrolls all change cells and
 * then widen that rectangle through touch(), so it may take in cells that kept their value. A
 * reader takes the rectangle's bounds, draws those cells and then calls markShown() to start over.
 */
#include "platform/posix/terminal/cell_grid.h"

#include <algorithm>

namespace {

bool inside(const CellRectangle& r, int column, int row) {
  return column >= r.left && column <= r.right && row >= r.top && row <= r.bottom;
}

}  // namespace

CellGrid::CellGrid(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<size_t>(rows) * columns),
      changed_{0, 0, static_cast<int16_t>(columns - 1), static_cast<int16_t>(rows - 1)} {}

void CellGrid::markShown() {
  // An inverted rectangle stands for "nothing changed": its top left lies past the last cell and
  // its bottom right before the first, so the min and max in touch() make the next write's bounds
  // the whole rectangle.
  changed_ = {static_cast<int16_t>(columns_), static_cast<int16_t>(rows_), -1, -1};
}

void CellGrid::touch(int top, int left, int bottom, int right) {
  changed_.top = static_cast<int16_t>(std::min<int>(changed_.top, top));
  changed_.left = static_cast<int16_t>(std::min<int>(changed_.left, left));
  changed_.bottom = static_cast<int16_t>(std::max<int>(changed_.bottom, bottom));
  changed_.right = static_cast<int16_t>(std::max<int>(changed_.right, right));
}

bool CellGrid::contains(CellPosition cell) const {
  return cell.column >= 0 && cell.column < columns_ && cell.row >= 0 && cell.row < rows_;
}

// Edges are inclusive, hence the - 1. A rectangle wholly outside comes back inverted, not as an
// error, so callers have to test for that.
CellRectangle CellGrid::clipped(const CellRectangle& r) const {
  return {static_cast<int16_t>(std::max<int>(r.left, 0)),
          static_cast<int16_t>(std::max<int>(r.top, 0)),
          static_cast<int16_t>(std::min<int>(r.right, columns_ - 1)),
          static_cast<int16_t>(std::min<int>(r.bottom, rows_ - 1))};
}

// A run starts at `start` and goes on row after row; it ends at the end of the buffer.
template <typename Change>
void CellGrid::changeRun(uint32_t length, CellPosition start, Change change) {
  if (!contains(start)) return;
  const size_t first = index(start.row, start.column);
  // With 80 columns, a run of 4 from row 1, column 78 covers indexes 158 to 161 and so goes on
  // into row 2.
  const size_t last = std::min(cells_.size(), first + length);
  if (last <= first) return;
  for (size_t i = first; i < last; ++i) change(cells_[i]);
  const size_t columns = static_cast<size_t>(columns_);
  const int top = static_cast<int>(first / columns);
  const int bottom = static_cast<int>((last - 1) / columns);
  // Within one row the exact columns are known; a run over several rows reaches the right edge of
  // one and the left edge of the next, so the full width is marked.
  if (top == bottom) {
    touch(top, static_cast<int>(first % columns), bottom, static_cast<int>((last - 1) % columns));
  } else {
    touch(top, 0, bottom, columns_ - 1);
  }
}

void CellGrid::fillGlyph(char32_t glyph, uint32_t length, CellPosition start) {
  changeRun(length, start, [glyph](Cell& cell) { cell.glyph = glyph; });
}

void CellGrid::fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) {
  changeRun(length, start, [attribute](Cell& cell) { cell.attribute = attribute; });
}

void CellGrid::setGlyph(CellPosition cell, char32_t glyph) {
  if (!contains(cell)) return;
  cells_[index(cell.row, cell.column)].glyph = glyph;
  touch(cell.row, cell.column, cell.row, cell.column);
}

void CellGrid::setAttribute(CellPosition cell, uint16_t attribute) {
  if (!contains(cell)) return;
  cells_[index(cell.row, cell.column)].attribute = attribute;
  touch(cell.row, cell.column, cell.row, cell.column);
}

// The source is read whole before anything is written, so overlapping moves are right.
void CellGrid::scroll(const CellRectangle& source, const CellRectangle& clip,
                      CellPosition destination, Cell fill) {
  const CellRectangle from = clipped(source);
  const CellRectangle within = clipped(clip);
  if (from.right < from.left || from.bottom < from.top) return;

  std::vector<Cell> moved;
  for (int row = from.top; row <= from.bottom; ++row) {
    for (int column = from.left; column <= from.right; ++column) {
      moved.push_back(at(row, column));
    }
  }
  // Every source cell inside the clip is filled first; the moved cells are written afterwards and
  // win where the two areas overlap.
  for (int row = from.top; row <= from.bottom; ++row) {
    for (int column = from.left; column <= from.right; ++column) {
      if (inside(within, column, row)) cells_[index(row, column)] = fill;
    }
  }
  // The whole clip is marked, which covers both the filled and the moved cells.
  touch(within.top, within.left, within.bottom, within.right);
  // The shift is taken from the unclipped source: with source.left -2 and destination column 0 it
  // is 2, so the cell in column 0 lands in column 2.
  const int columnShift = destination.column - source.left;
  const int rowShift = destination.row - source.top;
  size_t next = 0;
  for (int row = from.top; row <= from.bottom; ++row) {
    // `next` advances even for cells the clip drops, to stay in step with the order in which
    // `moved` was filled.
    for (int column = from.left; column <= from.right; ++column, ++next) {
      const int toColumn = column + columnShift;
      const int toRow = row + rowShift;
      if (inside(within, toColumn, toRow)) cells_[index(toRow, toColumn)] = moved[next];
    }
  }
}

int CellGrid::wholeScrollUpRows(const CellRectangle& source, const CellRectangle& clip,
                                CellPosition destination, Cell fill) const {
  const CellRectangle from = clipped(source);
  const CellRectangle within = clipped(clip);
  const bool wholeWidth = from.left == 0 && from.right == columns_ - 1;
  const bool toTheBottom = from.bottom == rows_ - 1;
  const bool clipsNothing = within.left == 0 && within.top == 0 && within.right == columns_ - 1 &&
                            within.bottom == rows_ - 1;
  // With the destination in row 0 this is source.top: a source from row 3 to the bottom moves up
  // by 3. The grid itself is not changed here.
  const int rows = source.top - destination.row;
  if (!wholeWidth || !toTheBottom || !clipsNothing || fill != Cell{} || destination.row != 0 ||
      destination.column != source.left || source.left != 0 || from.top != source.top ||
      rows <= 0 || rows >= rows_) {
    return 0;
  }
  return rows;
}
