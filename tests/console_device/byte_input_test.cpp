// What ByteInput makes of the bytes of input that is no console: the key events, exactly.

#include "win32/byte_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A key as it is pressed and released: virtual key, scan code, character byte.
struct Key {
  // A zero virtual key and scan code mean the byte alone says what was typed; the named keys below
  // carry all three values.
  uint16_t virtualKey;
  uint16_t scanCode;
  uint8_t character;
};

constexpr Key kEnter{0x0D, 0x1C, 13};
constexpr Key kBackspace{0x08, 0x0E, 8};
constexpr Key kTab{0x09, 0x0F, 9};
constexpr Key kEsc{0x1B, 0x01, 27};
// A byte with no named key, such as a letter, a sign, a NUL or a Cyrillic byte, is expected with
// both key codes zero.
constexpr Key typed(uint8_t byte) {
  return {0, 0, byte};
}

// Events are compared as text so that a mismatch shows which field differs. A field left out here
// would go unchecked by the tests that compare through this function. snprintf cuts the text at
// the buffer's end rather than overrun it.
std::string describe(const InputEvent& event) {
  char text[96];
  std::snprintf(text, sizeof text, "{%s %s x%u, vk %02X, scan %02X, char %u, state %X}",
                event.type == InputEvent::Type::Key ? "key" : "other",
                event.key.keyDown ? "down" : "up", event.key.repeatCount, event.key.virtualKeyCode,
                event.key.virtualScanCode, event.key.character, event.key.controlKeyState);
  return text;
}

// Every key as a console reports it: its press, then its release, once, with no modifier.
std::vector<std::string> eventsOf(const std::vector<Key>& keys) {
  std::vector<std::string> events;
  for (const Key& key : keys) {
    // The press comes first: one key gives two events that differ in keyDown alone, and the tests
    // compare their order too.
    for (const bool down : {true, false}) {
      InputEvent event;
      event.type = InputEvent::Type::Key;
      event.key = {down, 1, key.virtualKey, key.scanCode, key.character, 0};
      events.push_back(describe(event));
    }
  }
  return events;
}

// Drains the queue: it stops at the first take that finds nothing, so pending() has to be checked
// before this call, not after.
std::vector<std::string> takeAll(ByteInput& input) {
  std::vector<std::string> events;
  InputEvent event;
  while (input.take(event)) events.push_back(describe(event));
  return events;
}

// The length goes along with the pointer, so a NUL inside the text is fed like any other byte, and
// an empty string is a read of zero bytes.
void feed(ByteInput& input, const std::string& bytes) {
  input.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

struct BytesCase {
  const char* name;
  std::vector<std::string> reads;  // the bytes of each read, in order
  bool ended;                      // the input ended after the reads
  // The keys expected, in order. With `ended` set they include the Enter that the end of the input
  // gives.
  std::vector<Key> keys;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name in
// failure messages in place of the object's bytes.
void PrintTo(const BytesCase& c, std::ostream* os) {
  *os << c.name;
}

class ByteInputTable : public testing::TestWithParam<BytesCase> {};

// The reads are fed before anything is taken, so the count covers the whole input. For "x\r\n",
// three bytes make two keys, and pending() is 4: a press and a release for both.
TEST_P(ByteInputTable, GivesThePressAndReleaseOfEachKey) {
  const BytesCase& c = GetParam();
  ByteInput input;
  for (const std::string& read : c.reads) feed(input, read);
  if (c.ended) input.finish();

  EXPECT_EQ(input.pending(), 2 * c.keys.size());
  EXPECT_EQ(takeAll(input), eventsOf(c.keys));
  EXPECT_EQ(input.ended(), c.ended);
}

// A case is named by what it tests.
std::string nameOfCase(const testing::TestParamInfo<BytesCase>& info) {
  // GoogleTest accepts only letters, digits and underscores here, and the names have to be unique
  // within one instantiation.
  return info.param.name;
}

// A CR gives its Enter at once, and one LF directly behind it is swallowed, even when a later read
// brings it. So "\r\n\n" is two Enters: the CR's, then the second LF's. A byte in between breaks
// the pair, and LF before CR is no pair.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, ByteInputTable,
    testing::Values(
        BytesCase{"carriage_return", {"x\r"}, false, {typed('x'), kEnter}},
        BytesCase{"line_feed", {"x\n"}, false, {typed('x'), kEnter}},
        BytesCase{"cr_lf_is_one_enter", {"x\r\n"}, false, {typed('x'), kEnter}},
        BytesCase{
            "cr_lf_split_between_reads", {"x\r", "\ny"}, false, {typed('x'), kEnter, typed('y')}},
        BytesCase{"cr_lf_across_an_empty_read", {"\r", "", "\n"}, false, {kEnter}},
        BytesCase{"two_carriage_returns", {"\r\r"}, false, {kEnter, kEnter}},
        BytesCase{"two_line_feeds", {"\n\n"}, false, {kEnter, kEnter}},
        BytesCase{"lf_cr_is_two_enters", {"\n\r"}, false, {kEnter, kEnter}},
        BytesCase{"cr_lf_lf", {"\r\n\n"}, false, {kEnter, kEnter}},
        BytesCase{"cr_lf_twice", {"\r\n\r\n"}, false, {kEnter, kEnter}},
        BytesCase{"a_byte_between_cr_and_lf", {"\rx\n"}, false, {kEnter, typed('x'), kEnter}},
        BytesCase{"lines_of_each_kind",
                  {"a\rb\nc\r\nd"},
                  false,
                  {typed('a'), kEnter, typed('b'), kEnter, typed('c'), kEnter, typed('d')}}),
    nameOfCase);

// Byte 26 is a plain key here and does not end the input. The control bytes are built with an
// explicit length of 6, because the last one is a NUL, at which a string made from the bare
// pointer would stop.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ByteInputTable,
    testing::Values(BytesCase{"letters_digits_signs",
                              {"aZ5 $"},
                              false,
                              {typed('a'), typed('Z'), typed('5'), typed(' '), typed('$')}},
                    BytesCase{"windows_1251_as_it_is",
                              {"\xC4\xE0\xB8\xFF\x80"},
                              false,
                              {typed(0xC4), typed(0xE0), typed(0xB8), typed(0xFF), typed(0x80)}},
                    BytesCase{"keys_with_a_name", {"\b\t\x1B"}, false, {kBackspace, kTab, kEsc}},
                    BytesCase{"other_control_bytes",
                              {std::string("\x03\x13\x19\x1A\x7F\0", 6)},
                              false,
                              {typed(3), typed(19), typed(25), typed(26), typed(127), typed(0)}},
                    BytesCase{"nothing_read", {""}, false, {}}),
    nameOfCase);

// The end adds one Enter whether or not the last line was finished: "abc\n" gives two, its own and
// the end's. A CR just before the end does not absorb it, as it would an LF.
INSTANTIATE_TEST_SUITE_P(
    EndOfInput, ByteInputTable,
    testing::Values(BytesCase{"empty_input", {}, true, {kEnter}},
                    BytesCase{"after_a_line_without_end",
                              {"abc"},
                              true,
                              {typed('a'), typed('b'), typed('c'), kEnter}},
                    BytesCase{"after_a_finished_line",
                              {"abc\n"},
                              true,
                              {typed('a'), typed('b'), typed('c'), kEnter, kEnter}},
                    BytesCase{
                        "after_a_carriage_return", {"x\r"}, true, {typed('x'), kEnter, kEnter}}),
    nameOfCase);

// finish() may be called repeatedly, and the calls add up: two in a row without a take between
// them leave two Enters queued. A reader that waits again after the end therefore still gets a
// finished line.
TEST(ByteInput, EveryWaitAfterTheEndIsAnotherEnter) {
  ByteInput input;
  input.finish();
  EXPECT_EQ(takeAll(input), eventsOf({kEnter}));
  EXPECT_EQ(input.pending(), 0u);

  input.finish();
  EXPECT_TRUE(input.ended());
  EXPECT_EQ(takeAll(input), eventsOf({kEnter}));
  input.finish();
  input.finish();
  EXPECT_EQ(takeAll(input), eventsOf({kEnter, kEnter}));
}

TEST(ByteInput, EventsComeOutOldestFirstAcrossReads) {
  ByteInput input;
  feed(input, "ab");
  InputEvent event;
  ASSERT_TRUE(input.take(event));
  EXPECT_EQ(describe(event), eventsOf({typed('a')})[0]);
  // "ab" queued four events and one was taken, which leaves 3; the CR below adds its press and
  // release, which makes 5.
  EXPECT_EQ(input.pending(), 3u);

  feed(input, "\r");
  EXPECT_EQ(input.pending(), 5u);
  const std::vector<std::string> all = eventsOf({typed('a'), typed('b'), kEnter});
  // The first expected event, the press of 'a', was taken above, so the comparison starts at its
  // release.
  EXPECT_EQ(takeAll(input), std::vector<std::string>(all.begin() + 1, all.end()));
  EXPECT_FALSE(input.take(event));
  EXPECT_FALSE(input.ended());
}

TEST(ByteInput, ATakeFromNothingLeavesTheEventAsItWas) {
  ByteInput input;
  InputEvent event;
  event.type = InputEvent::Type::Key;
  // The 'q' is a marker: a take that wrote to the event before finding the queue empty would
  // change it.
  event.key.character = 'q';
  EXPECT_FALSE(input.take(event));
  EXPECT_EQ(event.key.character, 'q');
}

}  // namespace
