#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_device.h"
#include "report_fixture.h"
#include "support/memory_console_host.h"
#include "tabulation/standard_io.h"
#include "tabulation/tabulation_run.h"

namespace {

const std::vector<std::string> kReport = reportRows();

// The run over an 80×25 window that is part of a taller screen buffer, as a scrolled console
// window is: rows 0 to 9 of the buffer lie above the window, rows 35 to 49 below it.
class RunScreen : public testing::Test {
 protected:
  static MemoryConsoleSetup setup() {
    MemoryConsoleSetup setup;
    setup.bufferRows = 50;
    setup.window = {0, 10, 79, 34};
    setup.cursor = {5, 20};
    setup.fill = U'#';  // what the console showed before
    setup.outputCodePage = 866;
    return setup;
  }

  RunScreen() : host(setup()), device(host) {
    device.open(standardOutput, standardInput);
    console = &device;
  }

  // Runs until the device waits for a key that never comes.
  void runToThePrompt() { EXPECT_THROW(TabulationRun(), MemoryConsoleHost::InputExhausted); }

  std::vector<std::string> windowLines() {
    std::vector<std::string> lines = host.windowLines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  MemoryConsoleHost host;
  ConsoleDevice device;
};

TEST_F(RunScreen, ReportFillsTheWindowFromItsTopRowAndWaitsAfterThePrompt) {
  runToThePrompt();
  EXPECT_EQ(windowLines(), kReport);
  EXPECT_EQ(host.cursor().column, 43);
  EXPECT_EQ(host.cursor().row, 10 + 9);
  EXPECT_EQ(host.windowLines().size(), 25u);  // the rest of the window is blank
  EXPECT_EQ(host.windowLines()[24], "");
}

TEST_F(RunScreen, RowsOutsideTheWindowKeepTheirContents) {
  runToThePrompt();
  EXPECT_EQ(host.rowText(9), std::string(80, '#'));
  EXPECT_EQ(host.rowText(35), std::string(80, '#'));
  EXPECT_EQ(host.rowText(49), std::string(80, '#'));
}

TEST_F(RunScreen, EnterEndsTheRunWithTheCursorAtTheNextRowsStart) {
  host.pressKey(Key::Enter);
  TabulationRun();
  EXPECT_EQ(windowLines(), kReport);
  EXPECT_EQ(host.cursor().column, 0);
  EXPECT_EQ(host.cursor().row, 10 + 10);
}

TEST_F(RunScreen, TypedTextIsEchoedAfterThePromptAndDiscarded) {
  host.typeText("abc");
  host.pressKey(Key::Backspace);
  host.pressKey(Key::Enter);
  TabulationRun();
  std::vector<std::string> expected = kReport;
  expected.back() += "ab";
  EXPECT_EQ(windowLines(), expected);
  EXPECT_EQ(host.queuedEvents(), 1u);  // only the release of Enter is left
}

TEST_F(RunScreen, OutputCodePageIsTheSavedOneOutsideWritesAndReads) {
  host.pressKey(Key::Enter);
  TabulationRun();
  device.close();
  EXPECT_EQ(host.outputCodePage(), 866u);
  for (const MemoryConsoleHost::CharacterWrite& write : host.characterWrites()) {
    ASSERT_EQ(write.codePage, 1251u);
  }
}

// A window one row high, inside a taller buffer: each line scrolls it, so only the prompt is
// left, on a row blanked by the last scroll; the rows around it keep their contents.
TEST(RunScreenOneRow, ShowsThePromptAloneOnABlankRow) {
  MemoryConsoleSetup setup;
  setup.bufferRows = 3;
  setup.window = {0, 1, 79, 1};
  setup.attributes = 0x1E;
  setup.fill = U'#';
  MemoryConsoleHost host(setup);
  ConsoleDevice device(host);
  device.open(standardOutput, standardInput);
  console = &device;

  EXPECT_THROW(TabulationRun(), MemoryConsoleHost::InputExhausted);

  EXPECT_EQ(host.windowLines(), std::vector<std::string>{kReport.back()});
  EXPECT_EQ(host.rowAttributes(1), std::vector<uint16_t>(80, 0x1E));
  EXPECT_EQ(host.rowText(0), std::string(80, '#'));
  EXPECT_EQ(host.rowText(2), std::string(80, '#'));
  EXPECT_EQ(host.cursor().column, 43);
  EXPECT_EQ(host.cursor().row, 1);
}

TEST(RunWithoutConsole, GoesOnToTheEndAndReadsItsLine) {
  MemoryConsoleSetup setup;
  setup.console = false;
  MemoryConsoleHost host(setup);
  ConsoleDevice device(host);
  device.open(standardOutput, standardInput);
  console = &device;
  host.typeText("x");
  host.pressKey(Key::Enter);
  TabulationRun();
  EXPECT_EQ(host.queuedEvents(), 1u);  // only the release of Enter is left
  EXPECT_TRUE(host.characterWrites().empty());
}

}  // namespace
