#include "cells/screen_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// The rows of a buffer whose characters are all ASCII.
Rows text(const ScreenBuffer& buffer) {
  Rows rows;
  for (int row = 0; row < buffer.rows(); ++row) {
    std::string line;
    for (int column = 0; column < buffer.columns(); ++column) {
      // The narrowing holds for ASCII only, and the attribute is left out, so tests that care
      // about attributes read them through at().
      line += static_cast<char>(buffer.at(row, column).character);
    }
    rows.push_back(line);
  }
  return rows;
}

// A buffer whose cells hold the letters a, b, c, ... row by row.
ScreenBuffer lettered(int rows, int columns) {
  ScreenBuffer buffer(rows, columns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // Letters follow the linear cell index: in a 4 by 5 buffer row 1 starts with 'f' and the
      // last cell is 'a' + 19 = 't'. More than 26 cells would run past 'z'.
      buffer.set(row, column, {static_cast<char32_t>(U'a' + row * columns + column), 0x07});
    }
  }
  return buffer;
}

// The fill for scrolls: no lettered cell holds a dot, and 0x1F differs from the letters' 0x07, so
// a filled cell shows in both its parts.
const Cell kDot{U'.', 0x1F};

TEST(ScreenBuffer, StartsWithItsInitialCellAndNoChanges) {
  const ScreenBuffer blank(2, 3);
  EXPECT_EQ(text(blank), (Rows{"   ", "   "}));
  EXPECT_EQ(blank.at(1, 2).attribute, 0x07);
  // An empty change report is a first row greater than the last one, so a loop from first to last
  // does nothing.
  EXPECT_GT(blank.firstChangedRow(), blank.lastChangedRow());
  const ScreenBuffer filled(1, 2, {U'#', 0x4F});
  EXPECT_EQ(text(filled), (Rows{"##"}));
  EXPECT_EQ(filled.at(0, 1).attribute, 0x4F);
}

TEST(ScreenBuffer, ARunGoesOnIntoTheNextRowsAndStopsAtTheEnd) {
  ScreenBuffer buffer(3, 4);
  // Positions are column first, then row. Six cells from column 2 of row 0 take the two left in
  // that row and the four of row 1.
  buffer.fillCharacter(U'x', 6, {2, 0});
  EXPECT_EQ(text(buffer), (Rows{"  xx", "xxxx", "    "}));
  // The start is linear cell 1 * 4 + 3 = 7 of 12, so only five of the 100 cells fit; the rest are
  // dropped and do not wrap to the top.
  buffer.fillCharacter(U'y', 100, {3, 1});
  EXPECT_EQ(text(buffer), (Rows{"  xx", "xxxy", "yyyy"}));
  buffer.fillAttribute(0x1F, 2, {3, 0});
  EXPECT_EQ(buffer.at(0, 3).attribute, 0x1F);
  EXPECT_EQ(buffer.at(1, 0).attribute, 0x1F);
  EXPECT_EQ(buffer.at(1, 1).attribute, 0x07);
  // A run of length zero leaves even its start cell alone.
  buffer.fillCharacter(U'z', 0, {0, 0});
  EXPECT_EQ(buffer.at(0, 0).character, U' ');
}

TEST(ScreenBuffer, CellsAndRunsOutsideTheBufferAreNotWritten) {
  ScreenBuffer buffer(2, 2);
  buffer.setCharacter({2, 0}, U'x');
  buffer.setCharacter({0, 2}, U'x');
  buffer.setCharacter({-1, 0}, U'x');
  buffer.setAttribute({0, -1}, 0x1F);
  buffer.set(5, 5, kDot);
  buffer.fillCharacter(U'x', 4, {0, 5});
  // A start outside drops the whole run. Counted on linearly from cell -1, four cells would
  // otherwise have reached cells 0 to 2.
  buffer.fillCharacter(U'x', 4, {-1, 0});
  EXPECT_EQ(text(buffer), (Rows{"  ", "  "}));
  EXPECT_GT(buffer.firstChangedRow(), buffer.lastChangedRow());
}

// Scrolls of a lettered buffer, by the console's rules: the source is cut to the buffer, its
// cells move by the offset of the source as given, only cells in the clip change, and cells of
// the cut source that nothing moved onto take the fill.
TEST(ScreenBuffer, ScrollsAsTheConsoleDoesDownToTheEdges) {
  // Rectangles are left, top, right, bottom with both ends included; the destination is the column
  // and row where the source's top left corner goes.
  struct Case {
    const char* what;
    int rows;
    int columns;
    CellRectangle source;
    CellRectangle clip;
    CellPosition destination;
    Rows expected;
  };
  // In "down and sideways" a, b, d and e move by one column and one row; a, b and d leave cells
  // that nothing reaches and become dots, while e's cell receives a. In "a source reaching left
  // and right" the shift is -1 - (-2) = 1 column, so "abc" lands as "ab" after the d; measured
  // from the cut edge 0 it would be -1.
  const Case cases[] = {
      {"the whole buffer up one row",
       3,
       3,
       {0, 1, 2, 2},
       {0, 0, 2, 2},
       {0, 0},
       {"def", "ghi", "..."}},
      {"up two rows", 3, 3, {0, 1, 2, 2}, {0, 0, 2, 2}, {0, -1}, {"ghi", "...", "..."}},
      {"one row up two", 3, 3, {0, 2, 2, 2}, {0, 0, 2, 2}, {0, 0}, {"ghi", "def", "..."}},
      {"down one row, overlapping",
       4,
       5,
       {0, 0, 4, 2},
       {0, 0, 4, 3},
       {0, 1},
       {".....", "abcde", "fghij", "klmno"}},
      {"down and sideways", 3, 3, {0, 0, 1, 1}, {0, 0, 2, 2}, {1, 1}, {"..c", ".ab", "gde"}},
      {"the clip keeps a column",
       3,
       4,
       {1, 1, 2, 2},
       {0, 0, 1, 2},
       {1, 0},
       {"afcd", "ejgh", "i.kl"}},
      {"the clip keeps the bottom row",
       4,
       5,
       {0, 0, 4, 3},
       {0, 0, 4, 2},
       {0, 2},
       {".....", ".....", "abcde", "pqrst"}},
      {"a window inside a larger buffer",
       4,
       5,
       {1, 2, 3, 3},
       {1, 1, 3, 3},
       {1, 1},
       {"abcde", "flmnj", "kqrso", "p...t"}},
      // A source reaching past the bottom: row 2 moves up, and nothing (there are no rows
      // below the buffer) moves onto row 2, so it is left empty and filled.
      {"a source reaching below the buffer",
       3,
       3,
       {0, 1, 2, 5},
       {0, 0, 2, 2},
       {0, 0},
       {"def", "ghi", "..."}},
      {"a source reaching above the buffer",
       3,
       3,
       {0, -1, 2, 1},
       {0, 0, 2, 2},
       {0, 0},
       {"...", "abc", "def"}},
      {"a source reaching left and right",
       2,
       3,
       {-2, 0, 5, 0},
       {0, 0, 2, 1},
       {-1, 1},
       {"...", "dab"}},
      {"a clip reaching outside",
       3,
       3,
       {0, 1, 2, 2},
       {-5, -5, 50, 50},
       {0, 0},
       {"def", "ghi", "..."}},
      {"a destination partly outside",
       3,
       3,
       {0, 0, 2, 2},
       {0, 0, 2, 2},
       {2, 0},
       {"..a", "..d", "..g"}},
      {"a destination wholly outside",
       3,
       3,
       {0, 0, 2, 0},
       {0, 0, 2, 2},
       {0, 5},
       {"...", "def", "ghi"}},
      {"a destination far above",
       3,
       3,
       {0, 0, 2, 2},
       {0, 0, 2, 2},
       {0, -32000},
       {"...", "...", "..."}},
      {"onto itself", 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0}, {"ab", "cd"}},
      {"a source wholly outside", 2, 2, {3, 0, 4, 1}, {0, 0, 1, 1}, {0, 0}, {"ab", "cd"}},
      {"an empty source", 2, 2, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0}, {"ab", "cd"}},
      {"a clip wholly outside", 2, 2, {0, 1, 1, 1}, {2, 2, 3, 3}, {0, 0}, {"ab", "cd"}},
  };
  for (const Case& c : cases) {
    ScreenBuffer buffer = lettered(c.rows, c.columns);
    buffer.scroll(c.source, c.clip, c.destination, kDot);
    EXPECT_EQ(text(buffer), c.expected) << c.what;
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        // A dot can only come from the fill, which has to bring its attribute along with its
        // character.
        if (buffer.at(row, column).character == U'.') {
          EXPECT_EQ(buffer.at(row, column).attribute, kDot.attribute) << c.what;
        }
      }
    }
  }
}

// What a viewer compares after each change: the reported rows and columns must hold every cell
// that differs from what it was when last marked shown.
TEST(ScreenBuffer, ReportsWhatChangedSinceItWasLastShown) {
  // Each change is applied to a fresh blank buffer of 4 rows and 5 columns. There an empty row
  // range reads 4 and -1, and an empty column span reads 5 and -1.
  struct Case {
    const char* change;
    void (*apply)(ScreenBuffer&);
    int firstRow;
    int lastRow;
    std::vector<ScreenBuffer::ColumnSpan> columns;  // by row, from firstRow on
    // How far a viewer may shift its own copy up before it redraws the reported columns.
    int rowsMovedUp;
  };
  const Case cases[] = {
      {"one character",
       [](ScreenBuffer& b) {
         b.setCharacter({2, 1}, U'x');
       },
       1,
       1,
       {{2, 2}},
       0},
      {"one attribute",
       [](ScreenBuffer& b) {
         b.setAttribute({0, 3}, 0x1F);
       },
       3,
       3,
       {{0, 0}},
       0},
      {"a character already there",
       [](ScreenBuffer& b) {
         // Writing what a cell already holds is no change, so the report stays empty.
         b.setCharacter({2, 1}, U' ');
       },
       4,
       -1,
       {},
       0},
      {"two cells",
       [](ScreenBuffer& b) {
         // The rows form one range from 0 to 2, so the untouched row 1 lies inside it and has to
         // answer with an empty span.
         b.setCharacter({4, 0}, U'x');
         b.setCharacter({1, 2}, U'y');
       },
       0,
       2,
       {{4, 4}, {5, -1}, {1, 1}},
       0},
      {"a run into the next row",
       [](ScreenBuffer& b) {
         b.fillAttribute(0x1F, 4, {3, 1});
       },
       1,
       2,
       {{3, 4}, {0, 1}},
       0},
      {"blanking what is blank",
       [](ScreenBuffer& b) {
         b.fillCharacter(U' ', 20, {0, 0});
       },
       4,
       -1,
       {},
       0},
      {"a scroll of the whole buffer",
       [](ScreenBuffer& b) {
         // Rows 0 to 2 now hold what a copy shifted up by one row shows, so their spans are empty;
         // only row 3, which came in at the bottom, is reported in full.
         b.scroll({0, 1, 4, 3}, {0, 0, 4, 3}, {0, 0}, Cell{});
       },
       0,
       3,
       {{5, -1}, {5, -1}, {5, -1}, {0, 4}},
       1},
      {"a scroll of some rows",
       [](ScreenBuffer& b) {
         // Row 0 stays, so a viewer can't shift its whole copy. The count is 0 and the rows
         // touched are reported in full, though blank cells moved onto blank ones.
         b.scroll({0, 2, 4, 3}, {0, 1, 4, 3}, {0, 1}, Cell{});
       },
       1,
       3,
       {{0, 4}, {0, 4}, {0, 4}},
       0},
      {"a scroll of a rectangle",
       [](ScreenBuffer& b) {
         // The report covers source and target together: columns 1 to 2 moving to 2 to 3 give 1 to
         // 3, and the rows likewise.
         b.scroll({1, 1, 2, 2}, {0, 0, 4, 3}, {2, 2}, Cell{});
       },
       1,
       3,
       {{1, 3}, {1, 3}, {1, 3}},
       0},
  };
  for (const Case& c : cases) {
    ScreenBuffer buffer(4, 5);
    c.apply(buffer);
    EXPECT_EQ(buffer.firstChangedRow(), c.firstRow) << c.change;
    EXPECT_EQ(buffer.lastChangedRow(), c.lastRow) << c.change;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      const ScreenBuffer::ColumnSpan span = buffer.changedColumns(c.firstRow + static_cast<int>(i));
      EXPECT_EQ(span.first, c.columns[i].first) << c.change << ", row " << c.firstRow + i;
      EXPECT_EQ(span.last, c.columns[i].last) << c.change << ", row " << c.firstRow + i;
    }
    EXPECT_EQ(buffer.rowsMovedUp(), c.rowsMovedUp) << c.change;
    // Marking has to clear the rows moved as well as the changed range, or the next look would
    // shift the copy twice.
    buffer.markShown();
    EXPECT_GT(buffer.firstChangedRow(), buffer.lastChangedRow()) << c.change;
    EXPECT_EQ(buffer.rowsMovedUp(), 0) << c.change;
  }
}

TEST(ScreenBuffer, CountsWholeBufferScrollsUpToItsHeight) {
  ScreenBuffer buffer(3, 4);
  const CellRectangle all{0, 0, 3, 2};
  buffer.scroll({0, 1, 3, 2}, all, {0, 0}, Cell{});
  buffer.scroll({0, 1, 3, 2}, all, {0, -1}, Cell{});  // up two, row 1 going above the top
  EXPECT_EQ(buffer.rowsMovedUp(), 3);
  // This would make four rows in all, but after three nothing of the old contents is left in a
  // buffer of three rows, so the count stops there.
  buffer.scroll({0, 1, 3, 2}, all, {0, 0}, Cell{});
  EXPECT_EQ(buffer.rowsMovedUp(), 3);
  buffer.markShown();
  // A source reaching past the buffer is cut to it; the move is the same.
  buffer.scroll({0, 1, 200, 200}, {0, 0, 200, 200}, {0, 0}, Cell{});
  EXPECT_EQ(buffer.rowsMovedUp(), 1);
  buffer.markShown();
  // Not to the top, not from the bottom, not the whole width, down, clipped: other scrolls.
  buffer.scroll({0, 2, 3, 2}, all, {0, 1}, Cell{});
  // Row 2 lands on row 0 while row 1 stays where it is, so the rows don't move as one block.
  buffer.scroll({0, 2, 3, 2}, all, {0, 0}, Cell{});
  buffer.scroll({0, 1, 3, 1}, all, {0, 0}, Cell{});
  buffer.scroll({0, 1, 2, 2}, all, {0, 0}, Cell{});
  buffer.scroll({0, 0, 3, 1}, all, {0, 1}, Cell{});
  buffer.scroll({0, 1, 3, 2}, {0, 0, 3, 1}, {0, 0}, Cell{});
  EXPECT_EQ(buffer.rowsMovedUp(), 0);
}

// ---- Runs of text ----

// A run of bytes written into a row: every cell of it takes its byte's glyph, whatever the
// mix of printable ASCII (its own glyph) and other bytes, wherever the other bytes stand
// (runs are written sixteen and eight cells a step while they are printable ASCII). The cells
// outside the run keep what they held.
TEST(ScreenBuffer, WritesEveryCellOfARunWhateverItsBytes) {
  constexpr int kColumns = 40;
  const auto glyphOf = [](uint8_t byte) -> char32_t {
    if (byte >= 0x20 && byte <= 0x7E) return byte;
    return U'\x400' + byte;  // a character no ASCII byte gives
  };
  const Cell before{U'.', 0x07};
  for (const int length : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40}) {
    for (const int start : {0, 3, 30}) {
      for (const int other : {-1, 0, 7, 8, 9, 15, 16, 17, 24, length - 1}) {
        for (const uint8_t byte : {uint8_t{0x1F}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xC4}}) {
          if (other >= length) continue;
          std::vector<uint8_t> bytes;
          for (int i = 0; i < length; ++i) bytes.push_back(static_cast<uint8_t>(0x20 + i * 3 % 95));
          if (other >= 0) bytes[static_cast<size_t>(other)] = byte;
          ScreenBuffer buffer(2, kColumns);
          for (int column = 0; column < kColumns; ++column) buffer.set(1, column, before);
          buffer.writeCells({static_cast<int16_t>(start), 1}, bytes.data(),
                            static_cast<uint32_t>(length), 0x1E, glyphOf);
          for (int column = 0; column < kColumns; ++column) {
            const int i = column - start;
            const Cell expected =
                i >= 0 && i < length ? Cell{glyphOf(bytes[static_cast<size_t>(i)]), 0x1E} : before;
            ASSERT_EQ(buffer.at(1, column), expected)
                << "length " << length << " from " << start << ", byte " << int{byte} << " at "
                << other << ": column " << column;
          }
        }
      }
    }
  }
}

// ---- Against a plain model ----

// The console's scroll said the plainest way, one cell at a time, from a copy of the cells.
class PlainScreen {
 public:
  // Cells start as Cell{}, which has to equal the buffer's own initial cell, or untouched cells
  // would already differ.
  PlainScreen(int rows, int columns) : rows_(rows), columns_(columns), cells_(rows * columns) {}

  const Cell& at(int row, int column) const { return cells_[row * columns_ + column]; }
  // Takes wide integers because scroll asks about shifted coordinates that may lie far outside.
  bool inBuffer(long long row, long long column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
  }
  void set(int row, int column, Cell cell) {
    if (inBuffer(row, column)) cells_[row * columns_ + column] = cell;
  }
  // Writes only one half of each cell, the character or the attribute, and leaves the other half
  // as it was.
  void fill(uint32_t length, CellPosition start, bool character, Cell with) {
    if (!inBuffer(start.row, start.column)) return;
    // The linear index carries the run into the next row. The length is tested before it is
    // decremented, so zero writes nothing and the unsigned value can't wrap.
    for (long long i = start.row * columns_ + start.column;
         i < static_cast<long long>(cells_.size()) && length > 0; ++i, --length) {
      if (character) {
        cells_[i].character = with.character;
      } else {
        cells_[i].attribute = with.attribute;
      }
    }
  }
  void scroll(const CellRectangle& source, const CellRectangle& clip, CellPosition destination,
              Cell fill) {
    // Source and target may overlap. Without the copy, a move down by one row would read rows
    // already overwritten and repeat row 0 all the way down.
    const std::vector<Cell> before = cells_;
    const long long rowShift = destination.row - source.top;
    const long long columnShift = destination.column - source.left;
    // Both ends count, so a rectangle whose right is less than its left holds no cell: as a source
    // it neither moves nor fills anything.
    auto in = [](const CellRectangle& r, long long row, long long column) {
      return column >= r.left && column <= r.right && row >= r.top && row <= r.bottom;
    };
    for (int row = 0; row < rows_; ++row) {
      for (int column = 0; column < columns_; ++column) {
        if (!in(clip, row, column)) continue;
        // Works backwards from each target cell to the one it would come from, so every cell is
        // decided once.
        const long long fromRow = row - rowShift;
        const long long fromColumn = column - columnShift;
        // The move is tried before the fill, since a cell of the source that something moves onto
        // must keep what arrived. A cell whose origin is outside the buffer counts as not moved
        // onto.
        if (in(source, fromRow, fromColumn) && inBuffer(fromRow, fromColumn)) {
          cells_[row * columns_ + column] = before[fromRow * columns_ + fromColumn];
        } else if (in(source, row, column)) {
          cells_[row * columns_ + column] = fill;
        }
      }
    }
  }

 private:
  int rows_;
  int columns_;
  std::vector<Cell> cells_;
};

// Random runs, cells and scrolls (many of them of whole rows, the rows' own path) on buffers of
// a few rows and columns, with rectangles reaching past every edge: the buffer must hold what the
// plain model holds after every operation, and a viewer that moves its copy up by the rows
// reported moved must find every difference inside what the buffer reports as changed.
TEST(ScreenBuffer, AgreesWithAPlainModelAndReportsEveryChange) {
  std::mt19937 random(20261223);
  auto number = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int scrolls = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int rows = number(1, 7);
    const int columns = number(1, 7);
    ScreenBuffer buffer(rows, columns);
    PlainScreen plain(rows, columns);
    std::vector<Cell> viewed(static_cast<size_t>(rows) * columns);  // what a viewer shows
    for (int step = 0; step < 40; ++step) {
      // Often the initial cell, which a row of the buffer need not keep cells of its own for.
      const Cell cell = number(0, 2) == 0 ? Cell{}
                                          : Cell{static_cast<char32_t>(U'a' + number(0, 2)),
                                                 static_cast<uint16_t>(number(6, 7))};
      const auto coordinate = [&](int size) { return static_cast<int16_t>(number(-3, size + 2)); };
      const CellPosition at{coordinate(columns), coordinate(rows)};
      switch (number(0, 7)) {
        case 0:
          buffer.set(at.row, at.column, cell);
          plain.set(at.row, at.column, cell);
          break;
        case 2: {
          // A run of text within its row, often into a row a scroll has just recycled.
          std::string run(static_cast<size_t>(number(0, columns + 2)), ' ');
          for (char& byte : run) byte = static_cast<char>("abc "[number(0, 3)]);
          buffer.writeCells(at, reinterpret_cast<const uint8_t*>(run.data()),
                            static_cast<uint32_t>(run.size()), cell.attribute,
                            [](uint8_t byte) { return static_cast<char32_t>(byte); });
          for (size_t i = 0; i < run.size(); ++i) {
            if (at.column + static_cast<int>(i) < columns) {
              plain.set(at.row, at.column + static_cast<int>(i),
                        {static_cast<char32_t>(run[i]), cell.attribute});
            }
          }
          break;
        }
        case 3: {
          // Whole rows cleared, or filled, as the device clears the window.
          const auto top = static_cast<int16_t>(number(-2, rows));
          const CellRectangle area{static_cast<int16_t>(number(-1, 1)), top,
                                   static_cast<int16_t>(columns - 1 + number(-1, 1)),
                                   static_cast<int16_t>(top + number(0, 2))};
          buffer.fillRows(area, cell);
          for (int row = area.top; row <= area.bottom; ++row) {
            const auto width = static_cast<uint32_t>(area.right - area.left + 1);
            const CellPosition start{area.left, static_cast<int16_t>(row)};
            plain.fill(width, start, true, cell);
            plain.fill(width, start, false, cell);
          }
          break;
        }
        case 1: {
          const auto length = static_cast<uint32_t>(number(0, 3 * columns));
          buffer.fillCharacter(cell.character, length, at);
          plain.fill(length, at, true, cell);
          buffer.fillAttribute(cell.attribute, length / 2, at);
          plain.fill(length / 2, at, false, cell);
          break;
        }
        default: {
          CellRectangle source{coordinate(columns), coordinate(rows), coordinate(columns),
                               coordinate(rows)};
          CellRectangle clip{coordinate(columns), coordinate(rows), coordinate(columns),
                             coordinate(rows)};
          CellPosition destination{coordinate(columns), coordinate(rows)};
          if (number(0, 1) == 0) {  // whole rows
            source.left = static_cast<int16_t>(number(-2, 0));
            source.right = static_cast<int16_t>(columns - 1 + number(0, 2));
            clip.left = static_cast<int16_t>(number(-2, 0));
            clip.right = static_cast<int16_t>(columns - 1 + number(0, 2));
            destination.column = source.left;
            if (number(0, 1) == 0) clip = {-1, -1, static_cast<int16_t>(columns), 100};
          }
          buffer.scroll(source, clip, destination, cell);
          plain.scroll(source, clip, destination, cell);
          ++scrolls;
        }
      }
      for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
          ASSERT_EQ(buffer.at(row, column), plain.at(row, column))
              << "trial " << trial << " step " << step << " cell " << row << "," << column;
        }
      }
      if (number(0, 3) != 0) continue;
      // The viewer looks.
      const int moved = buffer.rowsMovedUp();
      if (moved > 0 && moved < rows) {
        viewed.erase(viewed.begin(), viewed.begin() + static_cast<std::ptrdiff_t>(moved) * columns);
        viewed.resize(static_cast<size_t>(rows) * columns, Cell{});
      }
      for (int row = 0; row < rows; ++row) {
        const ScreenBuffer::ColumnSpan span = buffer.changedColumns(row);
        const bool rowReported = row >= buffer.firstChangedRow() && row <= buffer.lastChangedRow();
        for (int column = 0; column < columns; ++column) {
          Cell& seen = viewed[static_cast<size_t>(row) * columns + column];
          if (seen == buffer.at(row, column)) continue;
          ASSERT_TRUE(rowReported && column >= span.first && column <= span.last)
              << "trial " << trial << " step " << step << " cell " << row << "," << column;
          seen = buffer.at(row, column);
        }
      }
      buffer.markShown();
    }
  }
  EXPECT_GT(scrolls, 50000);
}

}  // namespace
