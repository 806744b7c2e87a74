// The run with other data: z = 709. e^709 · sin(y + x + z) still fits a double, so the run goes
// to its end, with values of some 300 digits that wrap over several rows. At x = 5.1 and 7.6 u
// is positive and far above the running minimum's starting value, so those rows show that value
// (1e30) as Umin; the minimum is the third row's u.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console_device.h"
#include "other_data_fixture.h"
#include "support/memory_console_host.h"
#include "tabulation/standard_io.h"
#include "tabulation/tabulation_run.h"

namespace {

std::vector<std::string> rowsOf(std::string_view text) {
  std::vector<std::string> rows;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    rows.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return rows;
}

TEST(RunWithOtherData, Z709RunsToItsEndAndShowsTheFixturesScreen) {
  MemoryConsoleSetup setup;
  setup.bufferRows = 40;
  setup.window = {0, 0, 79, 39};
  MemoryConsoleHost host(setup);
  ConsoleDevice device(host);
  device.open(standardOutput, standardInput);
  console = &device;
  EXPECT_THROW(TabulationRun(), MemoryConsoleHost::InputExhausted);

  std::vector<std::string> lines = host.windowLines();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const std::vector<std::string> expected = rowsOf(kReportZ709Fixture);
  EXPECT_EQ(lines, expected);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[7], "00      1000000000000000000000000000000.000");  // Umin as it started
}

}  // namespace
