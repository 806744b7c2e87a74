/*
 * Checks a grid of character cells by writing to it, filling it and scrolling it, then comparing
 * its text, row by row, with strings that picture the expected screen. Positions are given column
 * first and rectangles as left, top, right, bottom with both ends included, whereas `at` takes the
 * row first. The last tests follow the record of changed cells, which starts out covering the
 * whole grid and is emptied by `markShown`.
 */
#include "platform/posix/terminal/cell_grid.h"

#include <gtest/gtest.h>

#include "grid_text.h"

namespace {

using Rows = std::vector<std::string>;

// Each cell gets its own letter, counted along the rows, so a misplaced cell shows in the text; 3
// by 3 gives abc / def / ghi.
CellGrid lettered(int rows, int columns) {
  CellGrid grid(rows, columns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      grid.setGlyph({static_cast<int16_t>(column), static_cast<int16_t>(row)},
                    U'a' + row * columns + column);
    }
  }
  return grid;
}

TEST(CellGrid, StartsBlankInTheDefaultColours) {
  CellGrid grid(2, 3);
  EXPECT_EQ(gridText(grid), (Rows{"   ", "   "}));
  EXPECT_EQ(grid.at(1, 2).attribute, 0x07);
}

TEST(CellGrid, ARunGoesOnIntoTheNextRowAndStopsAtTheEnd) {
  CellGrid grid(3, 4);
  // Two cells are left in row 0 from column 2, so the other four of the six fill row 1.
  grid.fillGlyph(U'x', 6, {2, 0});
  EXPECT_EQ(gridText(grid), (Rows{"  xx", "xxxx", "    "}));
  // One cell in row 1 and four in row 2 take the run; the other 95 characters are dropped, with no
  // wrap to the top.
  grid.fillGlyph(U'y', 100, {3, 1});
  EXPECT_EQ(gridText(grid), (Rows{"  xx", "xxxy", "yyyy"}));
  grid.fillAttribute(0x1F, 2, {3, 0});
  EXPECT_EQ(grid.at(0, 3).attribute, 0x1F);
  EXPECT_EQ(grid.at(1, 0).attribute, 0x1F);
  EXPECT_EQ(grid.at(1, 1).attribute, 0x07);
}

TEST(CellGrid, CellsOutsideAreNotWritten) {
  CellGrid grid(2, 2);
  grid.setGlyph({2, 0}, U'x');
  grid.setGlyph({0, 2}, U'x');
  grid.setGlyph({-1, 0}, U'x');
  grid.fillGlyph(U'x', 4, {0, 5});
  EXPECT_EQ(gridText(grid), (Rows{"  ", "  "}));
}

TEST(CellGrid, ScrollingTheWholeGridUpLosesTheTopRow) {
  CellGrid grid = lettered(3, 3);
  grid.scroll({0, 1, 2, 2}, {0, 0, 2, 2}, {0, 0}, Cell{U' ', 0x07});
  EXPECT_EQ(gridText(grid), (Rows{"def", "ghi", "   "}));
}

TEST(CellGrid, ScrollingChangesOnlyCellsInsideTheClip) {
  CellGrid grid = lettered(3, 4);  // abcd / efgh / ijkl
  // Columns 1 to 2 move up one row; the clip keeps column 2 as it is.
  grid.scroll({1, 1, 2, 2}, {0, 0, 1, 2}, {1, 0}, Cell{U'.', 0x07});
  // In column 1, f replaces b, j replaces f, and the vacated bottom cell takes the fill.
  EXPECT_EQ(gridText(grid), (Rows{"afcd", "ejgh", "i.kl"}));
}

TEST(CellGrid, ScrollingDownAndSideways) {
  CellGrid grid = lettered(3, 3);
  // Source and destination share the cell holding e: it must reach the bottom right corner before
  // a overwrites it. Only a, b and d are vacated and filled.
  grid.scroll({0, 0, 1, 1}, {0, 0, 2, 2}, {1, 1}, Cell{U'.', 0x07});
  EXPECT_EQ(gridText(grid), (Rows{"..c", ".ab", "gde"}));
}

TEST(CellGrid, RecognisesTheScrollATerminalCanMakeByItself) {
  const CellGrid grid(4, 5);
  const CellRectangle all{0, 0, 4, 3};
  const Cell blank{};
  // The result is the number of rows moved up, and 0 stands for any other scroll.
  EXPECT_EQ(grid.wholeScrollUpRows({0, 1, 4, 3}, all, {0, 0}, blank), 1);
  EXPECT_EQ(grid.wholeScrollUpRows({0, 2, 4, 3}, all, {0, 0}, blank), 2);
  // A source reaching past the buffer is clipped to it.
  EXPECT_EQ(grid.wholeScrollUpRows({0, 1, 200, 200}, {0, 0, 200, 200}, {0, 0}, blank), 1);
  // Not the whole width, not to the bottom, clipped, filled with something else, moved down.
  EXPECT_EQ(grid.wholeScrollUpRows({0, 1, 3, 3}, all, {0, 0}, blank), 0);
  EXPECT_EQ(grid.wholeScrollUpRows({0, 1, 4, 2}, all, {0, 0}, blank), 0);
  EXPECT_EQ(grid.wholeScrollUpRows({0, 1, 4, 3}, {0, 0, 4, 2}, {0, 0}, blank), 0);
  EXPECT_EQ(grid.wholeScrollUpRows({0, 1, 4, 3}, all, {0, 0}, Cell{U'x', 0x07}), 0);
  EXPECT_EQ(grid.wholeScrollUpRows({0, 1, 4, 3}, all, {0, 0}, Cell{U' ', 0x1F}), 0);
  EXPECT_EQ(grid.wholeScrollUpRows({0, 0, 4, 2}, all, {0, 1}, blank), 0);
}

// The renderer compares only what the grid reports as changed: every change must be inside it.
TEST(CellGrid, ReportsTheRectangleChangedSinceItWasLastShown) {
  struct Case {
    const char* change;
    void (*apply)(CellGrid&);
    CellRectangle changed;  // left, top, right, bottom
  };
  const Case cases[] = {
      {"one glyph",
       [](CellGrid& g) {
         g.setGlyph({2, 1}, U'x');
       },
       {2, 1, 2, 1}},
      {"one attribute",
       [](CellGrid& g) {
         g.setAttribute({0, 3}, 0x1F);
       },
       {0, 3, 0, 3}},
      {"two cells",
       [](CellGrid& g) {
         // One rectangle spans both cells, so it also takes in untouched ones between them.
         g.setGlyph({4, 0}, U'x'), g.setGlyph({1, 2}, U'y');
       },
       {1, 0, 4, 2}},
      {"a run in one row",
       [](CellGrid& g) {
         g.fillGlyph(U'x', 3, {1, 2});
       },
       {1, 2, 3, 2}},
      {"a run into the next row",
       [](CellGrid& g) {
         // Columns 3 and 4 of row 1, then 0 and 1 of row 2: the wrap widens the rectangle to every
         // column.
         g.fillAttribute(0x1F, 4, {3, 1});
       },
       {0, 1, 4, 2}},
      {"a scroll",
       [](CellGrid& g) {
         g.scroll({0, 1, 4, 3}, {0, 0, 4, 3}, {0, 0}, Cell{});
       },
       {0, 0, 4, 3}},
  };
  for (const Case& c : cases) {
    CellGrid grid(4, 5);
    // Without this the new grid would still count as changed everywhere and hide what the case
    // itself changes.
    grid.markShown();
    EXPECT_GT(grid.firstChangedRow(), grid.lastChangedRow()) << "nothing changed yet";
    c.apply(grid);
    EXPECT_EQ(grid.firstChangedColumn(), c.changed.left) << c.change;
    EXPECT_EQ(grid.firstChangedRow(), c.changed.top) << c.change;
    EXPECT_EQ(grid.lastChangedColumn(), c.changed.right) << c.change;
    EXPECT_EQ(grid.lastChangedRow(), c.changed.bottom) << c.change;
  }
}

// Nothing has been shown yet, so a first frame has to consider every cell, blank ones too.
TEST(CellGrid, ANewGridCountsAsChangedEverywhere) {
  CellGrid grid(4, 5);
  EXPECT_EQ(grid.firstChangedRow(), 0);
  EXPECT_EQ(grid.lastChangedRow(), 3);
  EXPECT_EQ(grid.firstChangedColumn(), 0);
  EXPECT_EQ(grid.lastChangedColumn(), 4);
}

}  // namespace
