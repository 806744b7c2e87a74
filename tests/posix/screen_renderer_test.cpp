#include "platform/posix/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include "grid_text.h"
#include "system_converter.h"

namespace {

constexpr char kFirstFrame[] = "\x1b[m\x1b[H\x1b[J";

// A grid of 3 rows and 8 columns, a terminal of the same size, and the first frame sent.
class ScreenRendererTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(frame({0, 0}), kFirstFrame); }
  std::string frame(CellPosition cursor) { return renderer.frame(grid, cursor, size); }

  TerminalEncoding utf8{"UTF-8"};
  CellGrid grid{3, 8};
  ScreenRenderer renderer{utf8, 3, 8};
  TerminalSize size{3, 8};
};

TEST_F(ScreenRendererTest, SendsNothingWhenNothingChanged) {
  EXPECT_EQ(frame({0, 0}), "");
}

TEST_F(ScreenRendererTest, SendsChangedCellsInTheTerminalsEncoding) {
  putText(grid, 0, 0, U"Да");
  EXPECT_EQ(frame({2, 0}), "\xD0\x94\xD0\xB0");
}

TEST_F(ScreenRendererTest, SkipsUnchangedCells) {
  putText(grid, 1, 0, U"abcdef");
  EXPECT_EQ(frame({6, 1}), "\nabcdef");
  putText(grid, 1, 1, U"X");
  putText(grid, 1, 4, U"Y");
  // Back to the row's start and one cell again, the cells between the changes sent again where
  // that is shorter than a cursor move.
  EXPECT_EQ(frame({6, 1}), "\raXcdYf");
}

TEST_F(ScreenRendererTest, MovesTheCursorTheShortestWay) {
  EXPECT_EQ(frame({3, 2}), "\n\n   ");
  EXPECT_EQ(frame({0, 0}), "\x1b[H");
  EXPECT_EQ(frame({7, 0}), "\x1b[7C");
  EXPECT_EQ(frame({5, 0}), "\b\b");
  EXPECT_EQ(frame({5, 2}), "\x1b[2B");
  EXPECT_EQ(frame({0, 1}), "\x1b[2H");
}

TEST_F(ScreenRendererTest, PlacesTheCursorItselfAfterTheLastColumn) {
  putText(grid, 0, 0, U"abcdefgh");
  EXPECT_EQ(frame({0, 1}), "abcdefgh\x1b[2H");
}

TEST_F(ScreenRendererTest, WritesTheBottomRightCellWithoutWrapping) {
  putText(grid, 2, 7, U"z");
  EXPECT_EQ(frame({7, 2}), "\x1b[3;8H\x1b[?7lz\x1b[?7h\x1b[3;8H");
}

TEST_F(ScreenRendererTest, ScrollsByDeletingTheTopRow) {
  putText(grid, 0, 0, U"a");
  putText(grid, 1, 0, U"b");
  putText(grid, 2, 0, U"c");
  EXPECT_EQ(frame({0, 2}), "a\r\nb\r\nc\r");
  grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
  renderer.scrolledUp(1);
  // The rows that moved are not sent again, and no row is left over from before.
  EXPECT_EQ(frame({0, 2}), "\x1b[H\x1b[M\n\n");
  putText(grid, 2, 0, U"d");
  EXPECT_EQ(frame({1, 2}), "d");
}

TEST_F(ScreenRendererTest, RepaintsScrolledRowsOnATerminalOfAnotherSize) {
  putText(grid, 0, 0, U"a");
  putText(grid, 1, 0, U"b");
  putText(grid, 2, 0, U"c");
  EXPECT_EQ(frame({0, 2}), "a\r\nb\r\nc\r");
  grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
  renderer.scrolledUp(1);
  // Deleting a row of a wider terminal would move cells outside the window as well.
  EXPECT_EQ(renderer.frame(grid, {0, 2}, {3, 9}), "\x1b[Hb\r\nc\r\n \r");
}

TEST_F(ScreenRendererTest, ErasesABlankTailOfThreeCellsOrMore) {
  putText(grid, 0, 0, U"abcdef");
  EXPECT_EQ(frame({6, 0}), "abcdef");
  grid.fillGlyph(U' ', 4, {2, 0});
  EXPECT_EQ(frame({2, 0}), "\rab\x1b[K");
}

TEST_F(ScreenRendererTest, SendsAShortBlankTailAsSpaces) {
  putText(grid, 0, 0, U"abcdef");
  EXPECT_EQ(frame({6, 0}), "abcdef");
  grid.fillGlyph(U' ', 2, {4, 0});
  EXPECT_EQ(frame({4, 0}), "\b\b  \b\b");
}

TEST_F(ScreenRendererTest, ClipsToASmallerTerminalAndRepaintsWhenItGrowsAgain) {
  putText(grid, 0, 0, U"abcdefgh");
  putText(grid, 2, 0, U"xyz");
  EXPECT_EQ(renderer.frame(grid, {7, 2}, {2, 4}), "abcd\x1b[2;4H");
  renderer.invalidate();
  EXPECT_EQ(frame({7, 2}), "\x1b[H\x1b[Jabcdefgh\x1b[3Hxyz\x1b[4C");
}

TEST_F(ScreenRendererTest, DrawsOtherColoursAndPutsTheDefaultsBack) {
  putText(grid, 0, 0, U"A", 0x1F);
  putText(grid, 0, 1, U"B", 0x07);
  putText(grid, 0, 2, U"C", 0x0C);
  putText(grid, 0, 3, U"D", 0x70);
  EXPECT_EQ(frame({4, 0}), "\x1b[0;97;44mA\x1b[mB\x1b[0;91mC\x1b[0;30;47mD");
  EXPECT_EQ(renderer.restoreColours(), "\x1b[m");
  EXPECT_EQ(renderer.restoreColours(), "");
}

TEST(ScreenRenderer, LeavesTheColoursAloneWhenOnlyTheDefaultsWereUsed) {
  TerminalEncoding utf8("UTF-8");
  CellGrid grid(1, 4);
  ScreenRenderer renderer(utf8, 1, 4);
  putText(grid, 0, 0, U"ok");
  EXPECT_EQ(renderer.frame(grid, {2, 0}, {1, 4}), std::string(kFirstFrame) + "ok");
  EXPECT_EQ(renderer.restoreColours(), "");
}

TEST(ScreenRenderer, ShowsWhatTheEncodingLacksAsQuestionMarks) {
  TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER("KOI8-R");
  TerminalEncoding koi8r("KOI8-R");
  CellGrid grid(1, 4);
  ScreenRenderer renderer(koi8r, 1, 4);
  putText(grid, 0, 0, U"Д☺");
  EXPECT_EQ(renderer.frame(grid, {2, 0}, {1, 4}), std::string(kFirstFrame) + "\xE4?");
}

}  // namespace
