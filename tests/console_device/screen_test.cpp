// The device's screen: clearing the window, placing bytes, wrapping and scrolling, all inside the
// window captured at open.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_device/open_device.h"

namespace {

using ::testing::ElementsAre;

constexpr uint16_t kConsoleColours = 0x07;
constexpr uint16_t kDeviceColours = 0x1E;  // the low byte of the console's 0x401E

// A window of 10 columns and 4 rows inside a 14 × 8 buffer full of '#': two rows above and two
// below it, two columns on either side.
MemoryConsoleSetup framedConsole() {
  return {.bufferColumns = 14,
          .bufferRows = 8,
          .window = {2, 2, 11, 5},
          .cursor = {5, 6},
          .attributes = 0x4000 | kDeviceColours,
          .fill = U'#',
          .fillAttribute = kConsoleColours};
}

// A buffer row's attributes, a letter a cell: 'T' for the device's colours, '.' for the
// console's, '?' for anything else.
std::string attributeRow(const MemoryConsoleHost& host, int row) {
  std::string letters;
  for (const uint16_t attribute : host.rowAttributes(row)) {
    letters += attribute == kDeviceColours ? 'T' : attribute == kConsoleColours ? '.' : '?';
  }
  return letters;
}

std::vector<std::string> attributeRows(const MemoryConsoleHost& host) {
  std::vector<std::string> rows;
  for (int row = 0; row < 8; ++row) rows.push_back(attributeRow(host, row));
  return rows;
}

TEST(ClearWindow, BlanksTheWindowOnlyAndHomesTheCursor) {
  OpenDevice console(framedConsole());

  console.device.clearWindow();

  EXPECT_THAT(console.host.bufferRows(), ElementsAre("##############",  //
                                                     "##############",  //
                                                     "##          ##",  //
                                                     "##          ##",  //
                                                     "##          ##",  //
                                                     "##          ##",  //
                                                     "##############",  //
                                                     "##############"));
  EXPECT_THAT(attributeRows(console.host), ElementsAre("..............",  //
                                                       "..............",  //
                                                       "..TTTTTTTTTT..",  //
                                                       "..TTTTTTTTTT..",  //
                                                       "..TTTTTTTTTT..",  //
                                                       "..TTTTTTTTTT..",  //
                                                       "..............",  //
                                                       ".............."));
  EXPECT_EQ(console.host.cursor(), (CellPosition{2, 2}));
}

// Text written from the window's top left corner after clearWindow.
struct WriteCase {
  const char* name;
  std::string text;
  std::vector<std::string> window;  // its rows, trailing spaces dropped
  CellPosition cursor;              // the console's cursor afterwards
};

void PrintTo(const WriteCase& example, std::ostream* out) {
  *out << example.name;
}

class WriteText : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteText, PlacesEveryByteByItsRule) {
  const WriteCase& example = GetParam();
  OpenDevice console(framedConsole());
  console.device.clearWindow();

  console.write(example.text);

  EXPECT_EQ(console.host.windowLines(), example.window);
  EXPECT_EQ(console.host.cursor(), example.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, WriteText,
    ::testing::Values(
        WriteCase{"PlainText", "abc", {"abc", "", "", ""}, {5, 2}},
        WriteCase{"LineEnd", "ab\r\ncd", {"ab", "cd", "", ""}, {4, 3}},
        WriteCase{"LoneLineFeedKeepsTheColumn", "ab\ncd", {"ab", "  cd", "", ""}, {6, 3}},
        WriteCase{"CarriageReturnOvertypes", "abc\rX", {"Xbc", "", "", ""}, {3, 2}},
        WriteCase{"BellDoesNothing", "a\ab", {"ab", "", "", ""}, {4, 2}},
        WriteCase{"BackspaceMovesBackErasingNothing", "abc\b\bX", {"aXc", "", "", ""}, {4, 2}},
        WriteCase{"BackspaceStopsAtTheLeftColumn", "a\b\b\bX", {"X", "", "", ""}, {3, 2}},
        WriteCase{"TabTakesOneCell", "a\tb", {"a\tb", "", "", ""}, {5, 2}},
        WriteCase{"OtherControlBytesTakeACell", "\x01\x1B", {"\x01\x1B", "", "", ""}, {4, 2}},
        WriteCase{"TheWrapIsImmediate", "0123456789", {"0123456789", "", "", ""}, {2, 3}},
        WriteCase{"FullRowThenLineEndLeavesOneEmptyRow",
                  "0123456789\r\nx",
                  {"0123456789", "", "x", ""},
                  {3, 4}},
        WriteCase{"BackspaceNeverGoesUpARow", "0123456789\bX", {"0123456789", "X", "", ""}, {3, 3}},
        // Cursor moves inside a run as long as the row, before and after its first eight bytes.
        WriteCase{
            "LineFeedAfterTheFirstByte", "a\nbcdefghijk", {"a", " bcdefghij", "k", ""}, {3, 4}},
        WriteCase{"BackspaceAfterEightBytes", "abcdefgh\bXij", {"abcdefgXij", "", "", ""}, {2, 3}},
        WriteCase{"BellAfterNineBytes", "abcdefghi\aj", {"abcdefghij", "", "", ""}, {2, 3}},
        WriteCase{
            "CarriageReturnAfterNineBytes", "abcdefghi\rX", {"Xbcdefghi", "", "", ""}, {3, 2}},
        WriteCase{"LongTextWrapsRowByRow",
                  "abcdefghijklmnopqrstuvw",
                  {"abcdefghij", "klmnopqrst", "uvw", ""},
                  {5, 4}},
        WriteCase{"BottomRightCellScrollsAtOnce",
                  "r0\r\nr1\r\nr2\r\n0123456789",
                  {"r1", "r2", "0123456789", ""},
                  {2, 5}},
        WriteCase{
            "LineFeedOnTheBottomRowScrolls", "a\r\nb\r\nc\r\nd\n", {"b", "c", "d", ""}, {3, 5}},
        WriteCase{"ManyLinesScrollOneRowEach",
                  "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7",
                  {"4", "5", "6", "7"},
                  {3, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteText, ScrollingMovesOnlyTheWindowAndBlanksItsBottomRowInTheDeviceColours) {
  OpenDevice console(framedConsole());
  console.device.clearWindow();

  console.write("r0\r\nr1\r\nr2\r\nr3\r\n");

  EXPECT_THAT(console.host.bufferRows(), ElementsAre("##############",  //
                                                     "##############",  //
                                                     "##r1        ##",  //
                                                     "##r2        ##",  //
                                                     "##r3        ##",  //
                                                     "##          ##",  //
                                                     "##############",  //
                                                     "##############"));
  EXPECT_THAT(attributeRows(console.host), ElementsAre("..............",  //
                                                       "..............",  //
                                                       "..TTTTTTTTTT..",  //
                                                       "..TTTTTTTTTT..",  //
                                                       "..TTTTTTTTTT..",  //
                                                       "..TTTTTTTTTT..",  //
                                                       "..............",  //
                                                       ".............."));
}

// A line feed on the bottom row scrolls the window by one row and writes nothing.
TEST(WriteText, ScrollingMovesTheRowsBelowTheTopUpAndKeepsTheirColours) {
  OpenDevice console(framedConsole());
  console.host.setText(2, 2, "aaaaaaaaaa", 0x2F);
  console.host.setText(3, 2, "bbbbbbbbbb", 0x3F);
  console.host.setText(4, 2, "cccccccccc", 0x4F);
  console.host.setText(5, 2, "dddddddddd", 0x5F);
  console.host.setCursorPosition({6, 5});

  console.write("\n");

  EXPECT_THAT(console.host.bufferRows(), ElementsAre("##############",  //
                                                     "##############",  //
                                                     "##bbbbbbbbbb##",  //
                                                     "##cccccccccc##",  //
                                                     "##dddddddddd##",  //
                                                     "##          ##",  //
                                                     "##############",  //
                                                     "##############"));
  EXPECT_EQ(console.host.attributeAt(2, 2), 0x3F);
  EXPECT_EQ(console.host.attributeAt(4, 11), 0x5F);
  EXPECT_EQ(attributeRow(console.host, 5), "..TTTTTTTTTT..");
  EXPECT_EQ(attributeRow(console.host, 6), "..............");
  EXPECT_EQ(console.host.cursor(), (CellPosition{6, 5}));
}

// A window one row high has no rows to move up: every scroll blanks its one row, in the device's
// colours, and leaves the rows above and below it alone.
TEST(WriteText, AOneRowWindowIsBlankedByEveryScroll) {
  struct Case {
    const char* text;
    const char* row;  // the window's row afterwards
    int16_t cursorColumn;
  };
  const Case cases[] = {
      {"abc\r\n", "##          ##", 2},
      {"abc\n", "##          ##", 5},
      {"0123456789", "##          ##", 2},
      {"0123456789AB", "##AB        ##", 4},
      {"long line\r\nxy", "##xy        ##", 4},
      // Runs over the window's width and more, the row wrapped and blanked again and again.
      {"0123456789abcdefghij0123456789", "##          ##", 2},
      {"abcde0123456789KLM", "##56789KLM  ##", 10},
      {"ab\r0123456789XY", "##XY        ##", 4},
      {"abcdefghijklmnopqrstuvwxyz\bZ", "##uvwxyZ    ##", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OpenDevice console({.bufferColumns = 14,
                        .bufferRows = 3,
                        .window = {2, 1, 11, 1},
                        .cursor = {2, 1},
                        .attributes = kDeviceColours,
                        .fill = U'#',
                        .fillAttribute = kConsoleColours});

    console.write(c.text);

    EXPECT_THAT(console.host.bufferRows(), ElementsAre("##############", c.row, "##############"));
    EXPECT_EQ(attributeRow(console.host, 0), "..............");
    EXPECT_EQ(attributeRow(console.host, 1).substr(2, 10), std::string(10, 'T'));
    EXPECT_EQ(attributeRow(console.host, 2), "..............");
    EXPECT_EQ(console.host.cursor(), (CellPosition{c.cursorColumn, 1}));
  }
}

TEST(WriteText, OnlyTheWrittenCellsTakeTheDeviceColours) {
  OpenDevice console(framedConsole());
  console.host.setCursorPosition({3, 2});

  console.write("ab\r\n");

  EXPECT_EQ(console.host.rowText(2), "###ab#########");
  EXPECT_EQ(attributeRow(console.host, 2), "...TT.........");
  EXPECT_EQ(console.host.rowText(3), "##############");
  EXPECT_EQ(console.host.cursor(), (CellPosition{2, 3}));
}

// The device keeps no cursor of its own: every writeText starts where the console's cursor is.
TEST(WriteText, StartsAtTheConsolesCursor) {
  OpenDevice console(framedConsole());
  console.device.clearWindow();
  console.write("ab");

  console.host.setCursorPosition({7, 4});
  console.write("c");

  EXPECT_THAT(console.host.windowLines(), ElementsAre("ab", "", "     c", ""));
  EXPECT_EQ(console.host.cursor(), (CellPosition{8, 4}));
}

// The user enlarges or scrolls the console window after open: the device still wraps after the
// old right column and scrolls at the old bottom row.
TEST(WriteText, TheWindowCapturedAtOpenStaysInForce) {
  const CellRectangle movedWindows[] = {
      {0, 0, 13, 7},  // enlarged to the whole buffer
      {2, 4, 11, 7},  // scrolled down by two rows
      {0, 2, 9, 5},   // scrolled left by two columns
  };
  for (const CellRectangle& moved : movedWindows) {
    SCOPED_TRACE(testing::Message() << "window moved to " << moved.left << "," << moved.top << " - "
                                    << moved.right << "," << moved.bottom);
    OpenDevice console(framedConsole());
    console.host.moveWindow(moved);

    console.device.clearWindow();
    console.write("0123456789AB\r\nc\r\nd\r\ne");

    EXPECT_THAT(console.host.bufferRows(), ElementsAre("##############",  //
                                                       "##############",  //
                                                       "##AB        ##",  //
                                                       "##c         ##",  //
                                                       "##d         ##",  //
                                                       "##e         ##",  //
                                                       "##############",  //
                                                       "##############"));
    EXPECT_EQ(console.host.cursor(), (CellPosition{3, 5}));
  }
}

}  // namespace
