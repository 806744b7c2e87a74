#include "display/screen_renderer.h"

#include <gtest/gtest.h>

#include "posix/grid_text.h"
#include "posix/system_converter.h"
#include "support/vt_screen.h"

namespace {

constexpr char kFirstFrame[] = "\x1b[m\x1b[H\x1b[J";

// A grid of 3 rows and 8 columns, a terminal of the same size, and the first frame sent. The
// grid is marked shown after every frame, as the host does. Every frame for a terminal of the
// grid's size is replayed on a terminal in memory, which must then show the grid and the cursor.
class ScreenRendererTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(frame({0, 0}), kFirstFrame); }
  std::string frame(CellPosition cursor) { return frame(cursor, size); }
  std::string frame(CellPosition cursor, TerminalSize terminal) {
    std::string bytes = renderer.frame(grid, cursor, terminal);
    grid.markShown();
    if (terminal == size) {
      vt.feed(bytes);
      EXPECT_TRUE(vt.understood()) << testing::PrintToString(bytes);
      EXPECT_EQ(vt.text(), gridText(grid)) << testing::PrintToString(bytes);
      EXPECT_EQ(vt.cursorRow(), cursor.row);
      EXPECT_EQ(vt.cursorColumn(), cursor.column);
    } else {
      vt = VtScreen(size.rows, size.columns, Cell{U'#', 0x07});  // unknown after the resize
    }
    return bytes;
  }

  TerminalEncoding utf8{"UTF-8"};
  ScreenBuffer grid{3, 8};
  ScreenRenderer renderer{utf8, 3, 8};
  TerminalSize size{3, 8};
  VtScreen vt{3, 8, Cell{U'#', 0x07}};  // whatever was on the terminal before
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
  // The rows that moved are not sent again, and no row is left over from before.
  EXPECT_EQ(frame({0, 2}), "\x1b[H\x1b[M\n\n");
  putText(grid, 2, 0, U"d");
  EXPECT_EQ(frame({1, 2}), "d");
}

// After a scroll at the same size the renderer knows what each row shows now. The rows that
// scrolled off come back at the bottom before the next frame: a renderer that kept its record
// of them there would send nothing for them. One scroll or two between frames (the fixture
// replays every frame on a terminal in memory).
TEST_F(ScreenRendererTest, KnowsWhatTheRowsShowAfterAScroll) {
  const char32_t* const kRows[] = {U"a", U"b", U"c"};
  for (int row = 0; row < 3; ++row) putText(grid, row, 0, kRows[row]);
  frame({0, 2});
  int top = 0;  // the row of kRows the screen's top row shows
  for (int scrolls : {1, 2, 1, 2}) {
    SCOPED_TRACE(scrolls);
    for (int i = 0; i < scrolls; ++i) grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
    top = (top + scrolls) % 3;
    for (int row = 3 - scrolls; row < 3; ++row) putText(grid, row, 0, kRows[(top + row) % 3]);
    EXPECT_NE(frame({0, 2}), "");
    EXPECT_EQ(frame({0, 2}), "") << "nothing changed since";
  }
}

// Frames go out only when the program waits, so several scrolls may come between two frames.
TEST_F(ScreenRendererTest, ScrollsOnceForEveryScrollSinceTheLastFrame) {
  putText(grid, 0, 0, U"a");
  putText(grid, 1, 0, U"b");
  putText(grid, 2, 0, U"c");
  EXPECT_EQ(frame({0, 2}), "a\r\nb\r\nc\r");
  grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
  putText(grid, 2, 0, U"d");
  grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
  putText(grid, 2, 0, U"e");
  EXPECT_EQ(frame({1, 2}), "\x1b[H\x1b[2M\nd\r\ne");
}

// A blank screen looks the same scrolled: no row is deleted; and a scroll past every row leaves
// nothing of the old rows to keep, so the rows are drawn as they are.
TEST_F(ScreenRendererTest, SendsNoScrollThatChangesNothingOrKeepsNothing) {
  grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
  EXPECT_EQ(frame({0, 0}), "");
  putText(grid, 2, 0, U"x");
  grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
  EXPECT_EQ(frame({0, 2}), "\nx\r\n");
  for (const char32_t* row : {U"a", U"b", U"c"}) {
    grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
    putText(grid, 2, 0, row);
  }
  EXPECT_EQ(frame({1, 2}), "\x1b[Ha\r\nb\r\nc");
}

// After a frame that did not reach the terminal whole, nothing of what it shows is trusted: the
// next frame puts wrapping, colours and every cell in place again.
TEST_F(ScreenRendererTest, RepaintsEverythingAfterALostFrame) {
  putText(grid, 0, 0, U"abc", 0x1F);
  putText(grid, 2, 7, U"z");
  const std::string lost = renderer.frame(grid, {0, 1}, size);
  grid.markShown();
  renderer.frameLost();
  for (size_t cut = 0; cut <= lost.size(); ++cut) {
    ScreenRenderer again(utf8, 3, 8);
    again.frame(ScreenBuffer(3, 8), {0, 0}, size);  // as the renderer was before `lost`
    VtScreen terminal(3, 8, Cell{U'#', 0x07});
    terminal.feed(std::string(kFirstFrame) + lost.substr(0, cut));
    again.frame(grid, {0, 1}, size);
    again.frameLost();
    grid.setCharacter({4, 1}, U'q');
    const std::string repaint = again.frame(grid, {5, 1}, size);
    grid.setCharacter({4, 1}, U' ');
    terminal.feed(repaint);
    EXPECT_TRUE(terminal.understood()) << cut;
    EXPECT_EQ(terminal.text(), (std::vector<std::string>{"abc     ", "    q   ", "       z"}))
        << cut;
    EXPECT_EQ(terminal.at(0, 0).attribute, 0x1F) << cut;
    EXPECT_EQ(terminal.at(1, 0).attribute, 0x07) << cut;
    EXPECT_EQ(terminal.cursorColumn(), 5) << cut;
  }
  EXPECT_EQ(renderer.frame(grid, {0, 1}, size).substr(0, 14), "\x1b[?7h\x1b[m\x1b[H\x1b[J");
}

TEST_F(ScreenRendererTest, RepaintsScrolledRowsOnATerminalOfAnotherSize) {
  putText(grid, 0, 0, U"a");
  putText(grid, 1, 0, U"b");
  putText(grid, 2, 0, U"c");
  EXPECT_EQ(frame({0, 2}), "a\r\nb\r\nc\r");
  grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
  // Deleting a row of a wider terminal would move cells outside the window as well.
  EXPECT_EQ(frame({0, 2}, {3, 9}), "\x1b[Hb\r\nc\r\n \r");
}

TEST_F(ScreenRendererTest, ErasesABlankTailOfThreeCellsOrMore) {
  putText(grid, 0, 0, U"abcdef");
  EXPECT_EQ(frame({6, 0}), "abcdef");
  grid.fillCharacter(U' ', 4, {2, 0});
  EXPECT_EQ(frame({2, 0}), "\rab\x1b[K");
}

TEST_F(ScreenRendererTest, SendsAShortBlankTailAsSpaces) {
  putText(grid, 0, 0, U"abcdef");
  EXPECT_EQ(frame({6, 0}), "abcdef");
  grid.fillCharacter(U' ', 2, {4, 0});
  EXPECT_EQ(frame({4, 0}), "\b\b  \b\b");
}

// A smaller terminal shows the part of the grid that holds the cursor, and keeps showing it
// while the cursor stays in it.
TEST_F(ScreenRendererTest, ShowsThePartThatHoldsTheCursorOnASmallerTerminal) {
  putText(grid, 0, 0, U"abcdefgh");
  putText(grid, 2, 0, U"xyz");
  // Rows 1 and 2, columns 0 to 3.
  EXPECT_EQ(frame({1, 2}, {2, 4}), "\x1b[H\x1b[J\nxyz\b\b");
  EXPECT_EQ(frame({3, 1}, {2, 4}), "\x1b[A  ");
  // Rows 0 and 1, columns 3 to 6.
  EXPECT_EQ(frame({6, 0}, {2, 4}), "\x1b[H\x1b[Jdefg\x1b[1;4H");
  renderer.invalidate();
  EXPECT_EQ(frame({7, 2}), "\x1b[H\x1b[Jabcdefgh\x1b[3Hxyz\x1b[4C");
}

// A terminal with fewer rows than the window: it shows the rows around the cursor, as a console
// window scrolled over a taller buffer, and the cursor where it is among them. Scrolls of the
// window are drawn as the rows they leave, never as deleted terminal rows.
TEST(ScreenRenderer, ShowsTheRowsThatHoldTheCursorOnAShorterTerminal) {
  TerminalEncoding utf8("UTF-8");
  ScreenBuffer grid(6, 8);
  ScreenRenderer renderer(utf8, 6, 8);
  for (int row = 0; row < 6; ++row) {
    putText(grid, row, 0, U"row " + std::u32string(1, static_cast<char32_t>(U'0' + row)));
  }
  const TerminalSize terminal{3, 8};
  VtScreen vt(3, 8, Cell{U'#', 0x07});
  struct Step {
    CellPosition cursor;
    bool scroll;  // the window scrolls up a row before the frame
    std::vector<std::string> shown;
    int cursorRow;
  };
  const Step steps[] = {
      {{5, 4}, false, {"row 2   ", "row 3   ", "row 4   "}, 2},  // moved down just enough
      {{2, 3}, false, {"row 2   ", "row 3   ", "row 4   "}, 1},  // the cursor still in it
      {{2, 5}, false, {"row 3   ", "row 4   ", "row 5   "}, 2},
      {{0, 1}, false, {"row 1   ", "row 2   ", "row 3   "}, 0},
      {{0, 1}, true, {"row 2   ", "row 3   ", "row 4   "}, 0},
      {{7, 5}, true, {"row 5   ", "        ", "        "}, 2},
  };
  for (const Step& step : steps) {
    if (step.scroll) grid.scroll({0, 1, 7, 5}, {0, 0, 7, 5}, {0, 0}, Cell{});
    const std::string bytes = renderer.frame(grid, step.cursor, terminal);
    grid.markShown();
    EXPECT_EQ(bytes.find("M"), std::string::npos) << testing::PrintToString(bytes);
    vt.feed(bytes);
    EXPECT_TRUE(vt.understood());
    EXPECT_EQ(vt.text(), step.shown) << testing::PrintToString(bytes);
    EXPECT_EQ(vt.cursorRow(), step.cursorRow);
    EXPECT_EQ(vt.cursorColumn(), step.cursor.column);
    EXPECT_EQ(renderer.shownPart().top, step.cursor.row - step.cursorRow);
  }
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
  ScreenBuffer grid(1, 4);
  ScreenRenderer renderer(utf8, 1, 4);
  putText(grid, 0, 0, U"ok");
  EXPECT_EQ(renderer.frame(grid, {2, 0}, {1, 4}), std::string(kFirstFrame) + "ok");
  EXPECT_EQ(renderer.restoreColours(), "");
}

TEST(ScreenRenderer, ShowsWhatTheEncodingLacksAsQuestionMarks) {
  TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER("KOI8-R");
  TerminalEncoding koi8r("KOI8-R");
  ScreenBuffer grid(1, 4);
  ScreenRenderer renderer(koi8r, 1, 4);
  putText(grid, 0, 0, U"Д☺");
  EXPECT_EQ(renderer.frame(grid, {2, 0}, {1, 4}), std::string(kFirstFrame) + "\xE4?");
}

}  // namespace

// The renderer's record of what the terminal shows, after the whole buffer scrolled and the
// window was then resized (the host invalidates the screen on every resize): every frame,
// replayed on a terminal of its size, shows the part of the buffer that holds the cursor with
// blanks beyond the buffer, however the rows moved before. Rows of different lengths, so that
// a record left unmoved by the scroll shows as a wrong or missing cell.
TEST(ScreenRenderer, KeepsItsRecordWhenTheWholeBufferScrollsAndTheWindowIsResized) {
  struct Frame {
    int scrolls;                // whole-buffer scrolls of a row before the frame
    const char32_t* bottomRow;  // then written into the bottom row, if any
    TerminalSize terminal;
    CellPosition cursor;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {"scrolled, then narrower",
       {{0, nullptr, {3, 8}, {0, 2}}, {1, U"d", {3, 8}, {1, 2}}, {0, nullptr, {3, 5}, {1, 2}}}},
      {"scrolled, then shorter",
       {{0, nullptr, {3, 8}, {0, 2}}, {1, U"d", {3, 8}, {1, 2}}, {0, nullptr, {2, 8}, {1, 2}}}},
      {"scrolled, then wider and taller",
       {{0, nullptr, {3, 8}, {0, 2}}, {1, nullptr, {3, 8}, {0, 2}}, {0, nullptr, {4, 10}, {0, 2}}}},
      {"scrolled while resized",
       {{0, nullptr, {3, 8}, {0, 2}}, {1, U"d", {2, 6}, {1, 2}}, {1, U"e", {3, 8}, {1, 2}}}},
      {"scrolled twice, resized and back",
       {{0, nullptr, {3, 8}, {0, 2}},
        {2, U"xy", {3, 8}, {2, 2}},
        {0, nullptr, {3, 4}, {2, 2}},
        {1, U"z", {3, 8}, {1, 2}},
        {0, U"zzzzzzzz", {3, 8}, {7, 2}}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TerminalEncoding utf8("UTF-8");
    ScreenBuffer grid(3, 8);
    ScreenRenderer renderer(utf8, 3, 8);
    putText(grid, 0, 0, U"a");
    putText(grid, 1, 0, U"bcdefg");
    putText(grid, 2, 0, U"hijk");
    TerminalSize size{};
    VtScreen vt(1, 1, Cell{});
    for (const Frame& step : test.frames) {
      for (int i = 0; i < step.scrolls; ++i) {
        grid.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
      }
      if (step.bottomRow != nullptr) putText(grid, 2, 0, step.bottomRow);
      if (step.terminal != size) {  // what a resized terminal shows is not known
        size = step.terminal;
        vt = VtScreen(size.rows, size.columns, Cell{U'#', 0x07});
        renderer.invalidate();
      }
      const std::string bytes = renderer.frame(grid, step.cursor, size);
      grid.markShown();
      vt.feed(bytes);
      ASSERT_TRUE(vt.understood()) << testing::PrintToString(bytes);
      const ScreenRenderer::View& part = renderer.shownPart();
      const std::vector<std::string> rows = gridText(grid);
      std::vector<std::string> expected;
      for (int row = 0; row < size.rows; ++row) {
        std::string line;
        for (int column = 0; column < size.columns; ++column) {
          const bool inBuffer = row < part.rows && column < part.columns;
          line += inBuffer ? rows[part.top + row][part.left + column] : ' ';
        }
        expected.push_back(line);
      }
      EXPECT_EQ(vt.text(), expected) << testing::PrintToString(bytes);
      EXPECT_EQ(vt.cursorRow(), step.cursor.row - part.top);
      EXPECT_EQ(vt.cursorColumn(), step.cursor.column - part.left);
    }
  }
}
namespace {

// A dumb terminal: no escape sequence ever; the rows go out as lines in order, and the cursor
// moves by CR, LF, BS and cells printed again. Each step changes the grid, then a frame.
TEST(ScreenRendererOnADumbTerminal, PrintsLinesAndMovesByControlCharactersOnly) {
  TerminalEncoding utf8("UTF-8");
  ScreenBuffer grid(3, 8);
  ScreenRenderer renderer(utf8, 3, 8, ScreenRenderer::Terminal::Dumb);
  struct Step {
    const char* what;
    void (*change)(ScreenBuffer&);
    CellPosition cursor;
    const char* bytes;
  };
  const Step steps[] = {
      {"two rows, one blank between",
       [](ScreenBuffer& g) {
         putText(g, 0, 0, U"ab");
         putText(g, 2, 0, U"Да");
       },
       {2, 2},
       "ab\r\n\n\xD0\x94\xD0\xB0"},
      {"a typed letter", [](ScreenBuffer& g) { putText(g, 2, 2, U"x"); }, {3, 2}, "x"},
      {"the letter erased", [](ScreenBuffer& g) { putText(g, 2, 2, U" "); }, {2, 2}, "\b \b"},
      {"the cursor back and forth", [](ScreenBuffer&) {}, {0, 2}, "\r"},
      {"", [](ScreenBuffer&) {}, {2, 2}, "\xD0\x94\xD0\xB0"},
      {"a row above the cursor's line cannot be reached",
       [](ScreenBuffer& g) { putText(g, 0, 3, U"q"); },
       {2, 2},
       ""},
      {"the window scrolled, a row written below",
       [](ScreenBuffer& g) {
         g.scroll({0, 1, 7, 2}, {0, 0, 7, 2}, {0, 0}, Cell{});
         putText(g, 2, 0, U"e");
       },
       {1, 2},
       "\r\ne"},
  };
  for (const Step& step : steps) {
    step.change(grid);
    EXPECT_EQ(renderer.frame(grid, step.cursor, {3, 8}), step.bytes) << step.what;
    grid.markShown();
  }
  EXPECT_EQ(renderer.restoreColours(), "");
  // Shown again from the top after a stop, on a line of its own: the blank top row, "Да", "e".
  renderer.invalidate();
  EXPECT_EQ(renderer.frame(grid, {1, 2}, {3, 8}), "\r\n\n\xD0\x94\xD0\xB0\r\ne");
  grid.markShown();
  // The same after a frame the terminal did not take whole, with no escape sequence: its colours
  // and modes are unknown too, but a teletype has none.
  renderer.frameLost();
  EXPECT_EQ(renderer.frame(grid, {1, 2}, {3, 8}), "\r\n\n\xD0\x94\xD0\xB0\r\ne");
  grid.markShown();
  putText(grid, 2, 1, U"f");
  EXPECT_EQ(renderer.frame(grid, {2, 2}, {3, 8}), "f");
}

}  // namespace
