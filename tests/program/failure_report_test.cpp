/*
 * Checks the text that writeFailureReport produces from a FailureRecord, and how that text is
 * split into writes. Each test passes a record through a TextOutput into a sink that keeps every
 * accepted write as its own string, so the comparisons cover write boundaries as well as
 * characters. The sink can also refuse one write, which shows what the report does after a
 * failure.
 */
#include "tabulation/failure_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Standard error as a list of the writes it received; one write can be made to fail.
class RecordingSink : public TextSink {
 public:
  bool write(const char* bytes, int count) override {
    // The count advances even for the refused write, so calls is the number of attempts and writes
    // holds only the accepted ones.
    if (calls++ == failingCall) return false;
    writes.emplace_back(bytes, static_cast<size_t>(count));
    return true;
  }
  std::vector<std::string> writes;
  int calls = 0;
  // Zero-based index of the call to refuse; -1 matches none, since calls counts up from 0.
  int failingCall = -1;
};

// callers must not exceed FailureRecord::kMaxCallers, as the loop fills the array unchecked.
FailureRecord failureWithCallers(int callers) {
  FailureRecord failure;
  failure.number = kDivisionByZero;
  failure.address = 0x1A2B;
  for (int i = 0; i < callers; ++i) failure.callers[i] = 0xC0DE00u + i;
  failure.callerCount = callers;
  return failure;
}

TEST(FailureReport, FourLinesForOneCallerEachWrittenAtOnce) {
  RecordingSink sink;
  TextOutput error(sink);
  writeFailureReport(failureWithCallers(1), error);
  const std::vector<std::string> expected = {
      "Runtime error 208 at $00001A2B\r\n",
      "  $00001A2B\r\n",
      "  $00C0DE00\r\n",
      "\r\n",
  };
  EXPECT_EQ(sink.writes, expected);
}

TEST(FailureReport, NumbersAndAddressesTakeTheirFixedForm) {
  struct Case {
    uint16_t number;
    uintptr_t address;
    const char* firstLine;
  };
  const Case cases[] = {
      {kInvalidOperation, 0, "Runtime error 207 at $00000000\r\n"},
      {kOverflow, 0xFFFFFFFF, "Runtime error 205 at $FFFFFFFF\r\n"},
      {kDivisionByZero, 0xabcdef, "Runtime error 208 at $00ABCDEF\r\n"},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    TextOutput error(sink);
    FailureRecord failure;
    failure.number = c.number;
    failure.address = c.address;
    writeFailureReport(failure, error);
    ASSERT_EQ(sink.writes.size(), 3u);
    EXPECT_EQ(sink.writes[0], c.firstLine);
    // Offset 21 skips "Runtime error 207 at ", leaving the address from its $ through the line
    // end.
    EXPECT_EQ(sink.writes[1], std::string("  ") + (c.firstLine + 21));
    EXPECT_EQ(sink.writes[2], "\r\n");
  }
}

TEST(FailureReport, EveryCallerGetsALineInnermostFirst) {
  RecordingSink sink;
  TextOutput error(sink);
  writeFailureReport(failureWithCallers(FailureRecord::kMaxCallers), error);
  ASSERT_EQ(sink.writes.size(), 3u + FailureRecord::kMaxCallers);
  EXPECT_EQ(sink.writes[2], "  $00C0DE00\r\n");
  // Two lines precede the callers, so write 10 is caller 8, 0xC0DE00 + 8.
  EXPECT_EQ(sink.writes[10], "  $00C0DE08\r\n");
  EXPECT_EQ(sink.writes.back(), "\r\n");
}

TEST(FailureReport, AFailedWriteDropsTheRestSilently) {
  RecordingSink sink;
  sink.failingCall = 1;
  TextOutput error(sink);
  writeFailureReport(failureWithCallers(3), error);
  EXPECT_EQ(sink.calls, 2) << "no write is tried after the failed one";
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "Runtime error 208 at $00001A2B\r\n");
  EXPECT_TRUE(error.failed());
}

}  // namespace
