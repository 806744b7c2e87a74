// The in-memory console itself, where the device's tests lean on it: the code pages it shows
// bytes in, the scroll it performs and the keyboard's Alt+keypad events.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/code_pages.h"
#include "support/memory_console_host.h"

namespace {

using ::testing::ElementsAre;

// The same byte must change its look with the page: 0xE0 is "а" in 1251, "р" in 866 and "α" in
// 437. The last example shows that control bytes come back as themselves.
TEST(MemoryConsoleHost, ShowsEachByteInTheOutputCodePageInForce) {
  const struct {
    uint32_t codePage;
    std::string bytes;
    std::string shown;
  } examples[] = {
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {1251, "\xC0\xDF\xE0\xFF\xA8\xB8\xB9", "АЯаяЁё№"},
      {1251, "\x80\x88\x96\x97\xAB\xBB", "Ђ€–—«»"},
      {866, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет"},
      {866, "\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1\xFC", "АЯапряЁё№"},
      {866, "\xC9\xCD\xBB\xB3\xC8\xBC", "╔═╗│╚╝"},
      {437, "\x80\x81\x9B\xE0\xE1\xE3\xF1", "Çü¢αßπ±"},
      {437, "\xC9\xCD\xBB", "╔═╗"},
      {866, "a\x01\x09\x1B~", "a\x01\t\x1B~"},
  };
  for (const auto& example : examples) {
    SCOPED_TRACE(testing::Message() << "code page " << example.codePage);
    // A fresh host for each example, so no cell is left over from the one before. Its single row
    // has ten cells, and the longest example takes nine.
    MemoryConsoleHost host({.bufferColumns = 10, .bufferRows = 1, .window = {0, 0, 9, 0}});
    host.setOutputCodePage(example.codePage);
    int16_t column = 0;
    for (const char byte : example.bytes) {
      // The cast matters where char is signed: 0xCF would otherwise be a negative number.
      host.writeCharacter(static_cast<uint8_t>(byte), {column++, 0});
    }
    // After the loop column is one past the last written cell, and rowText takes an inclusive end:
    // six bytes fill columns 0 to 5.
    EXPECT_EQ(host.rowText(0, 0, column - 1), example.shown);
  }
}

// The 33 letters in both cases make 66 bytes, one each, although UTF-8 spends two on each. A
// character the page lacks is refused with an exception, even behind one that it has.
TEST(MemoryConsoleHost, Windows1251RoundTripsTheRussianAlphabet) {
  const std::string alphabet = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  const std::string bytes = CodePages::windows1251(alphabet);
  ASSERT_EQ(bytes.size(), 66u);
  std::string back;
  for (const char byte : bytes) {
    CodePages::appendUtf8(back, CodePages::toUnicode(1251, static_cast<uint8_t>(byte)));
  }
  EXPECT_EQ(back, alphabet);
  EXPECT_THROW(CodePages::windows1251("ж☺"), std::invalid_argument);
}

// Columns 1 and 2 of rows 1 to 3 move up one row. "fg" lands in row 0 between "a" and "d", and the
// cells left in row 3 become dots. The outer columns lie outside the clip and stay as they are.
TEST(MemoryConsoleHost, ScrollMovesWithinTheClipAndFillsWhatItLeaves) {
  MemoryConsoleHost host({.bufferColumns = 4, .bufferRows = 4, .window = {0, 0, 3, 3}});
  host.setText(0, 0, "abcd", 1);
  host.setText(1, 0, "efgh", 1);
  host.setText(2, 0, "ijkl", 1);
  host.setText(3, 0, "mnop", 1);

  host.scrollRectangle({1, 1, 2, 3}, {1, 0, 2, 3}, {1, 0}, '.', 9);

  EXPECT_THAT(host.bufferRows(), ElementsAre("afgd", "ejkh", "inol", "m..p"));
  // A filled cell takes the fill's attribute 9, while a moved cell brings its own attribute 1
  // along. The arguments are row, then column.
  EXPECT_EQ(host.attributeAt(3, 1), 9);
  EXPECT_EQ(host.attributeAt(2, 1), 1);
}

TEST(MemoryConsoleHost, AltReleaseCarriesTheComposedCharacter) {
  MemoryConsoleHost host;
  host.typeAltCode("321");

  std::vector<KeyEvent> keys;
  InputEvent event;
  while (host.readInputEvent(event)) keys.push_back(event.key);

  // An assertion that stops the test, because front, back and the index below need these events to
  // exist.
  ASSERT_EQ(keys.size(), 8u);  // Alt down, three digits down and up, Alt up
  EXPECT_TRUE(keys.front().keyDown);
  EXPECT_EQ(keys.front().virtualKeyCode, VirtualKey::kMenu);
  EXPECT_FALSE(keys.back().keyDown);
  EXPECT_EQ(keys.back().virtualKeyCode, VirtualKey::kMenu);
  // 321 is 65 modulo 256, the code of "A".
  EXPECT_EQ(keys.back().character, 'A');
  EXPECT_EQ(keys[1].virtualScanCode, 0x51);  // keypad 3
  EXPECT_EQ(keys[1].controlKeyState & ControlKey::kLeftAlt, ControlKey::kLeftAlt);
}

// All pauses before the limit return normally and the one that reaches it throws. A test whose
// script lacks a finishing key therefore fails instead of hanging.
TEST(MemoryConsoleHost, WaitingOnAnEmptyQueueEndsTheTest) {
  MemoryConsoleHost host;
  for (int i = 1; i < MemoryConsoleHost::kPausesBeforeExhausted; ++i) host.pause();
  EXPECT_THROW(host.pause(), MemoryConsoleHost::InputExhausted);
}

}  // namespace

namespace {

// A run of cells and a fill of rows in one call each do what the per-cell calls they stand for
// do (the interface's own versions, which the Windows host uses), down to the buffer's edges.
TEST(MemoryConsoleHost, RunsAndRowFillsAreTheirPerCellCalls) {
  const MemoryConsoleSetup setup{
      .bufferColumns = 6, .bufferRows = 3, .window = {0, 0, 5, 2}, .fill = U'#'};
  struct Case {
    const char* what;
    // With oneCall the host's own override runs. Without it the qualified ConsoleHost:: call
    // bypasses virtual dispatch, so the interface's version runs on the same kind of host.
    void (*apply)(ConsoleHost& host, bool oneCall);
  };
  const Case cases[] = {
      {"a run inside a row",
       [](ConsoleHost& host, bool oneCall) {
         const uint8_t text[] = {'a', 0xC4, 3};
         oneCall ? host.writeCells(text, 3, {1, 1}, 0x1E)
                 : host.ConsoleHost::writeCells(text, 3, {1, 1}, 0x1E);
       }},
      {"a run past the right edge and one outside",
       [](ConsoleHost& host, bool oneCall) {
         // From column 4 of 6, "x" and "y" fit and "z" falls past the edge. The second call starts
         // at row 5, below the last row 2.
         const uint8_t text[] = {'x', 'y', 'z'};
         oneCall ? host.writeCells(text, 3, {4, 0}, 0x2F)
                 : host.ConsoleHost::writeCells(text, 3, {4, 0}, 0x2F);
         oneCall ? host.writeCells(text, 3, {0, 5}, 0x2F)
                 : host.ConsoleHost::writeCells(text, 3, {0, 5}, 0x2F);
       }},
      {"rows filled, one reaching past the right edge into the next",
       [](ConsoleHost& host, bool oneCall) {
         oneCall ? host.fillRows({1, 0, 3, 1}, '.', 0x1E)
                 : host.ConsoleHost::fillRows({1, 0, 3, 1}, '.', 0x1E);
         // Columns 4 to 7 run two cells past the edge, and on the last row there is no next row to
         // take them.
         oneCall ? host.fillRows({4, 2, 7, 2}, '-', 0x4F)
                 : host.ConsoleHost::fillRows({4, 2, 7, 2}, '-', 0x4F);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryConsoleHost oneCall(setup);
    MemoryConsoleHost perCell(setup);
    oneCall.setOutputCodePage(1251);
    perCell.setOutputCodePage(1251);
    c.apply(oneCall, true);
    c.apply(perCell, false);
    EXPECT_EQ(oneCall.bufferRows(), perCell.bufferRows());
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(oneCall.rowAttributes(row), perCell.rowAttributes(row)) << "row " << row;
    }
    // The recorded writes are compared too, so a run in one call must log the same bytes in the
    // same order. The sizes come first because the loop indexes both lists.
    ASSERT_EQ(oneCall.characterWrites().size(), perCell.characterWrites().size());
    for (size_t i = 0; i < perCell.characterWrites().size(); ++i) {
      EXPECT_EQ(oneCall.characterWrites()[i].cell.column, perCell.characterWrites()[i].cell.column);
      EXPECT_EQ(oneCall.characterWrites()[i].byte, perCell.characterWrites()[i].byte);
    }
  }
  // And what they hold, for the first case: the run in the page's characters.
  MemoryConsoleHost host(setup);
  host.setOutputCodePage(1251);
  const uint8_t text[] = {'a', 0xC4, 3};
  host.writeCells(text, 3, {1, 1}, 0x1E);
  // Comparing two hosts cannot catch an error they share, so this row is spelled out: 0xC4 is "Д"
  // in 1251 and byte 3 stays a control character.
  EXPECT_EQ(host.rowText(1), "#aД\x03##");
}

}  // namespace
