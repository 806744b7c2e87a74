// Opening and closing the device, the code pages around its operations, the control handler,
// and a standard output that is not a console.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_device/open_device.h"
#include "support/code_pages.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using CharacterWrite = MemoryConsoleHost::CharacterWrite;

// The window covers columns 2 to 17 and rows 1 to 4, both ends included: 16 by 4 cells inside a 20
// by 6 buffer. The '#' cells around it reveal drawing outside the window, and page 866 differs
// from the ANSI page 1251, so a switch between them shows.
MemoryConsoleSetup russianConsole() {
  return {.bufferColumns = 20,
          .bufferRows = 6,
          .window = {2, 1, 17, 4},
          .cursor = {3, 5},
          .attributes = 0x401E,
          .fill = U'#',
          .outputCodePage = 866,
          .inputMode = 0x01F7};
}

TEST(Open, CapturesTheWindowTheColoursAndTheCodePage) {
  OpenDevice console(russianConsole());
  const ConsoleDevice::StateView state = console.device.state();

  EXPECT_EQ(state.window.left, 2u);
  EXPECT_EQ(state.window.top, 1u);
  EXPECT_EQ(state.window.right, 17u);
  EXPECT_EQ(state.window.bottom, 4u);
  // The low byte of the console's 0x401E alone is kept; the 0x40 above it is dropped.
  EXPECT_EQ(state.TextAttribute, 0x1E);
  EXPECT_EQ(state.savedOutputCodePage, 866);
  EXPECT_THAT(console.host.codePageChanges(), IsEmpty());
  EXPECT_THAT(console.host.bufferRows(), Each(std::string(20, '#'))) << "open draws nothing";
}

// Bit 0 is cleared and the other bits stay: 0x01F7 becomes 0x01F6, while 0x0006, where the bit is
// already clear, is left as it is. The all-ones mode shows that no high bit is lost.
TEST(Open, SwitchesProcessedInputOffAndNothingElse) {
  const struct {
    uint32_t before, after;
  } modes[] = {{0x01F7, 0x01F6}, {0x0007, 0x0006}, {0x0006, 0x0006},
               {0x0001, 0x0000}, {0x0000, 0x0000}, {0xFFFFFFFF, 0xFFFFFFFE}};
  for (const auto& mode : modes) {
    MemoryConsoleSetup setup = russianConsole();
    setup.inputMode = mode.before;
    OpenDevice console(setup);
    EXPECT_EQ(console.host.inputMode(), mode.after) << "from " << mode.before;
  }
}

// Returning false tells Windows that the event was not handled, so it goes on to the next handler
// and, in the end, to the default one, which ends the process.
TEST(Open, InstallsAHandlerThatDeclinesEveryControlEvent) {
  OpenDevice console(russianConsole());

  ASSERT_EQ(console.host.controlHandlers().size(), 1u);
  const ConsoleControlHandler handler = console.host.controlHandlers().front();
  // Ctrl+C, Ctrl+Break, closing the window, logoff, shutdown.
  for (const uint32_t event : {0u, 1u, 2u, 5u, 6u}) {
    EXPECT_FALSE(handler(event)) << "control event " << event;
  }
}

// The keys are queued before the output, yet "ok" has to appear behind "> ?": the echo starts
// where endWrite left the cursor. The line keeps its CR LF, which the screen rows do not show.
TEST(Open, BindsTheStandardStreamsToTheDevice) {
  OpenDevice console(russianConsole());
  console.device.clearWindow();
  console.host.typeText("ok");
  console.host.pressKey(Key::Enter);

  console.standardOutput.put("> ");
  console.standardOutput.put("?");
  console.standardOutput.endWrite();
  console.standardInput.readLine();

  EXPECT_THAT(console.host.windowLines(), ElementsAre("> ?ok", "", "", ""));
  EXPECT_EQ(console.line(), "ok\r\n");
}

// While writeText or readLine runs the output code page is the ANSI one; before and after, the
// page found when they started.
TEST(CodePages, WriteTextShowsTheBytesInTheAnsiCodePage) {
  // Page 1251 is among the cases on purpose: the switch and the switch back are made even when the
  // console already uses that page.
  const uint32_t consolePages[] = {866, 437, 1251};
  for (const uint32_t consolePage : consolePages) {
    SCOPED_TRACE(testing::Message() << "console code page " << consolePage);
    MemoryConsoleSetup setup = russianConsole();
    setup.outputCodePage = consolePage;
    OpenDevice console(setup);
    console.device.clearWindow();

    console.write(CodePages::windows1251("Дано : y = 2.8"));

    // The text's 14 characters and two blanks fill the 16 columns of the window's top row.
    EXPECT_EQ(console.host.rowText(1, 2, 17), "Дано : y = 2.8  ");
    EXPECT_THAT(console.host.characterWrites(), Each(Field(&CharacterWrite::codePage, 1251u)));
    // One write per byte, 14 in all, but a single change to 1251 and a single change back around
    // the whole text. The clearing before it changed no page.
    EXPECT_EQ(console.host.characterWrites().size(), 14u);
    EXPECT_THAT(console.host.codePageChanges(), ElementsAre(1251u, consolePage));
    EXPECT_EQ(console.host.outputCodePage(), consolePage);
  }
}

// The echo and the waiting for keys both run in page 1251, with one switch for the whole line and
// not one per key. The stored line holds Windows-1251 bytes.
TEST(CodePages, ReadLineEchoesInTheAnsiCodePageAndRestoresTheConsolesPage) {
  OpenDevice console(russianConsole());
  console.device.clearWindow();
  console.host.typeText("Да");
  console.host.pressKey(Key::Enter);

  console.device.readLine();

  EXPECT_EQ(console.line(), CodePages::windows1251("Да") + "\r\n");
  EXPECT_EQ(console.host.windowLines().front(), "Да");
  EXPECT_THAT(console.host.characterWrites(), Each(Field(&CharacterWrite::codePage, 1251u)));
  EXPECT_THAT(console.host.codePagesWhileReading(), Each(1251u));
  EXPECT_THAT(console.host.codePageChanges(), ElementsAre(1251u, 866u));
}

// The texts are Windows-1251 bytes: they are shown in that page whatever the console's own
// (a Western console's 437 here), and that page is back afterwards.
TEST(CodePages, TheTextsAreShownInTheirOwnPageWhateverTheConsoles) {
  MemoryConsoleSetup setup = russianConsole();
  setup.outputCodePage = 437;
  OpenDevice console(setup);
  console.device.clearWindow();

  console.write(CodePages::windows1251("Привет"));

  // Columns 2 to 7 hold the word's six letters.
  EXPECT_EQ(console.host.rowText(1, 2, 7), "Привет");
  EXPECT_THAT(console.host.codePageChanges(), ElementsAre(1251u, 437u));
}

// Two pages compete here: 866, found at open, and 437, in force at close. The saved one wins. The
// log's first entry, 437, is the test's own change.
TEST(Close, RestoresTheCodePageSavedAtOpen) {
  OpenDevice console(russianConsole());
  console.host.setOutputCodePage(437);  // changed by someone else while the program ran

  console.device.close();

  EXPECT_EQ(console.host.outputCodePage(), 866u);
  EXPECT_THAT(console.host.codePageChanges(), ElementsAre(437u, 866u));
}

TEST(Close, FirstHandsPendingOutputToWriteText) {
  OpenDevice console(russianConsole());
  console.device.clearWindow();
  console.host.setOutputCodePage(437);
  console.standardOutput.put(CodePages::windows1251("Жми"));

  console.device.close();

  EXPECT_EQ(console.host.windowLines().front(), "Жми");
  // The order shows the nesting: 437 is the test's change, 1251 and 437 are writeText's switch and
  // its return to the page it found, and 866 is the page saved at open. Were the saved page
  // restored before the pending text was written, 866 would not come last.
  EXPECT_THAT(console.host.codePageChanges(), ElementsAre(437u, 1251u, 437u, 866u));
}

// The cursor stays behind the text, at column 2 + 2 = 4 of row 1, processed input stays off
// (0x01F6, not 0x01F7), and the control handler stays installed.
TEST(Close, PutsNothingElseBack) {
  OpenDevice console(russianConsole());
  console.device.clearWindow();
  console.write("ab");
  const std::vector<std::string> screen = console.host.bufferRows();

  console.device.close();

  EXPECT_EQ(console.host.bufferRows(), screen);
  EXPECT_EQ(console.host.cursor(), (CellPosition{4, 1}));
  EXPECT_EQ(console.host.inputMode(), 0x01F6u);
  EXPECT_EQ(console.host.controlHandlers().size(), 1u);
}

// Standard output is a file or a pipe: the screen queries fail and leave their zeroed records,
// so the window is the single cell (0, 0) and every cell operation fails.
MemoryConsoleSetup notAConsole() {
  MemoryConsoleSetup setup = russianConsole();
  setup.console = false;
  return setup;
}

// What does not depend on a screen still works: the output code page is saved and processed input
// is switched off just as on a real console.
TEST(NotAConsole, TheDeviceSeesTheZeroedRecords) {
  OpenDevice console(notAConsole());
  const ConsoleDevice::StateView state = console.device.state();

  EXPECT_EQ(state.window.left, 0u);
  EXPECT_EQ(state.window.top, 0u);
  EXPECT_EQ(state.window.right, 0u);
  EXPECT_EQ(state.window.bottom, 0u);
  EXPECT_EQ(state.TextAttribute, 0);
  EXPECT_EQ(state.savedOutputCodePage, 866);
  EXPECT_EQ(console.host.inputMode(), 0x01F6u);

  console.write("");
  EXPECT_EQ(state.cursor.column, 0u);
  EXPECT_EQ(state.cursor.row, 0u);
}

TEST(NotAConsole, NothingIsShownAndTheLineIsStillRead) {
  OpenDevice console(notAConsole());
  // The in-memory buffer keeps its '#' cells although the host acts as no console, so a cell
  // written by mistake would show in the comparison below.
  const std::vector<std::string> before = console.host.bufferRows();
  console.host.typeText("ok");
  console.host.pressKey(Key::Enter);

  console.device.clearWindow();
  // CR, LF and LF again would move the cursor and could scroll a real window; here the host's
  // cursor has to stay at its starting place (3, 5).
  console.write(CodePages::windows1251("Дано\r\n\nОтвет"));
  console.standardOutput.put("Umin");
  console.standardOutput.endWriteLine();
  const std::span<const uint8_t> line = console.device.readLine();
  console.device.close();

  // The span is read after close(): closing the device must leave the bytes of the line in place.
  EXPECT_EQ(std::string(line.begin(), line.end()), "ok\r\n");
  EXPECT_EQ(console.host.bufferRows(), before);
  EXPECT_THAT(console.host.characterWrites(), IsEmpty());
  EXPECT_EQ(console.host.cursor(), (CellPosition{3, 5}));
  EXPECT_EQ(console.host.outputCodePage(), 866u);
}

}  // namespace
