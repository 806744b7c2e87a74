// The standard text streams: a statement's text reaches the sink when the statement ends, or in
// 256-byte pieces when it is longer; input is consumed a line at a time, up to and including
// the first LF.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "console/text_stream.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records every write; the write numbered `failingWrite` (from 1) and all after it fail.
class RecordingSink : public TextSink {
 public:
  explicit RecordingSink(int failingWrite = 0) : failingWrite_(failingWrite) {}

  bool write(const char* bytes, int count) override {
    // The bytes are copied into a string of their own, so a recorded write keeps its text when the
    // caller fills its buffer again.
    writes.emplace_back(bytes, static_cast<size_t>(count));
    // The write is recorded before it is judged, so size() is already its own number, and a failed
    // write shows up in the list too. With failingWrite_ 2 the first gives 1 < 2 and succeeds, the
    // second 2 < 2 and fails; 0 lets every write succeed.
    return failingWrite_ == 0 || static_cast<int>(writes.size()) < failingWrite_;
  }

  std::vector<std::string> writes;

 private:
  int failingWrite_;
};

TEST(TextOutput, AStatementReachesTheSinkWhenItEnds) {
  RecordingSink sink;
  TextOutput output(sink);

  output.put("Umin");
  output.put(" = ");
  output.put("-1.5");
  EXPECT_THAT(sink.writes, IsEmpty()) << "nothing goes out within a statement";
  output.endWrite();
  output.put("x");
  output.endWriteLine();
  // With no text put before it, this still sends a bare CR LF.
  output.endWriteLine();

  EXPECT_THAT(sink.writes, ElementsAre("Umin = -1.5", "x\r\n", "\r\n"));
}

// A write of zero bytes would be recorded as an empty string and fail this test, so the sink must
// not be called at all.
TEST(TextOutput, AnEmptyStatementWritesNothing) {
  RecordingSink sink;
  TextOutput output(sink);

  output.put("");
  output.endWrite();

  EXPECT_THAT(sink.writes, IsEmpty());
}

// The lengths sit around the boundary once CR LF is added: 254 + 2 fills one piece exactly, with
// no empty piece after it; 255 puts the CR in the first piece and the LF alone in the second.
TEST(TextOutput, ALongStatementGoesOutIn256BytePieces) {
  const struct {
    size_t length;
    std::vector<size_t> pieces;  // with the CR LF of endWriteLine
  } statements[] = {
      {254, {256}},
      {255, {256, 1}},
      {256, {256, 2}},
      {600, {256, 256, 90}},
  };
  for (const auto& statement : statements) {
    SCOPED_TRACE(testing::Message() << statement.length << " bytes");
    std::string text;
    // The letters repeat every 26 bytes, which does not divide 256, so lost or swapped full pieces
    // would change the joined text.
    for (size_t i = 0; i < statement.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    RecordingSink sink;
    TextOutput output(sink);

    output.put(text.substr(0, 100));
    output.put(text.substr(100));
    output.endWriteLine();

    std::vector<size_t> pieces;
    std::string arrived;
    for (const std::string& write : sink.writes) {
      pieces.push_back(write.size());
      arrived += write;
    }
    EXPECT_EQ(pieces, statement.pieces);
    EXPECT_EQ(arrived, text + "\r\n");
  }
}

TEST(TextOutput, AFailedWriteDropsEverythingAfterIt) {
  RecordingSink sink(/*failingWrite=*/2);
  TextOutput output(sink);

  output.put("Runtime error 207");
  output.endWriteLine();
  output.put("  $00401000");
  output.endWriteLine();
  output.put("  $00402000");
  output.endWriteLine();
  output.endWriteLine();

  // The second line is listed because the sink records the write it refuses; the third line and
  // the empty one never reach it.
  EXPECT_THAT(sink.writes, ElementsAre("Runtime error 207\r\n", "  $00401000\r\n"));
  EXPECT_TRUE(output.failed());
}

TEST(TextOutput, AFailedPieceDropsTheRestOfItsStatement) {
  RecordingSink sink(/*failingWrite=*/1);
  TextOutput output(sink);

  output.put(std::string(300, 'x'));
  output.endWriteLine();

  // The 300 bytes and CR LF would make pieces of 256 and 46; the first is refused, so the 46 are
  // never offered.
  EXPECT_THAT(sink.writes, ElementsAre(std::string(256, 'x')));
}

TEST(TextOutput, BindingStartsWithAnEmptyBuffer) {
  RecordingSink first;
  RecordingSink second;
  TextOutput output(first);
  output.put("left behind");

  output.bind(second);
  output.put("ab");
  output.endWrite();

  EXPECT_THAT(first.writes, IsEmpty());
  EXPECT_THAT(second.writes, ElementsAre("ab"));
}

// Hands out the given lines, one per call, and counts the calls.
class ScriptedSource : public LineSource {
 public:
  explicit ScriptedSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  std::span<const uint8_t> readLine() override {
    // The count doubles as the index of the next line, and at() throws if a test asks for more
    // lines than it scripted.
    const std::string& line = lines_.at(calls++);
    // The span points into lines_, so it is valid only while this source lives.
    return {reinterpret_cast<const uint8_t*>(line.data()), line.size()};
  }

  int calls = 0;

 private:
  std::vector<std::string> lines_;
};

TEST(TextInput, AsksTheSourceOnlyWhenNothingIsUnread) {
  ScriptedSource source({"ab\r\ncd\r\n", "ef\r\n"});
  TextInput input;
  input.bind(source);

  input.readLine();
  EXPECT_EQ(source.calls, 1);
  input.readLine();  // "cd\r\n" was still unread
  EXPECT_EQ(source.calls, 1);
  input.readLine();
  EXPECT_EQ(source.calls, 2);
}

TEST(TextInput, ConsumesUpToAndIncludingTheFirstLineFeed) {
  const struct {
    const char* line;
    int readsFromOneLine;  // statements served before the source is asked again
  } lines[] = {
      {"\r\n", 1},     {"ok\r\n", 1}, {"a\nb\r\n", 2},
      {"a\rb\r\n", 1}, {"\n\n\n", 3}, {"no line end", 1},
  };
  for (const auto& example : lines) {
    SCOPED_TRACE(example.line);
    ScriptedSource source({example.line, "next\r\n"});
    TextInput input;
    input.bind(source);

    // Consuming too much would raise the count to 2 within this loop; consuming too little would
    // leave it at 1 after the extra read below.
    for (int i = 0; i < example.readsFromOneLine; ++i) input.readLine();
    EXPECT_EQ(source.calls, 1);
    input.readLine();
    EXPECT_EQ(source.calls, 2);
  }
}

TEST(TextInput, BindingLeavesNothingUnread) {
  ScriptedSource first({"a\r\nb\r\n"});
  ScriptedSource second({"c\r\n"});
  TextInput input;
  input.bind(first);
  input.readLine();

  // "b\r\n" is still unread here; if it survived the binding, the next read would be served from
  // it and second.calls would stay 0.
  input.bind(second);
  input.readLine();

  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
}

}  // namespace
