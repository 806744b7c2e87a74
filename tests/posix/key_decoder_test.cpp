#include "input/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "input/key_table.h"
#include "posix/key_events.h"
#include "posix/system_converter.h"

namespace {

// Works on its own copy and adds flags to those already there, so with(kLeft, kShift) is still an
// enhanced key. The character byte stays as it is: right for Alt, but a key whose character
// changes with the modifier, such as Shift+A, has to be written out in full.
constexpr Key with(Key key, uint32_t modifiers) {
  key.modifiers |= modifiers;
  return key;
}

// Feeds each chunk as one read, then lets the wait for a sequence run out if asked to.
std::vector<KeyEvent> decode(const std::vector<std::string>& chunks, bool expire = false,
                             KeyDecoder::LineEnds lineEnds = KeyDecoder::LineEnds::Terminal,
                             const char* codeset = "UTF-8") {
  TerminalEncoding encoding(codeset);
  KeyDecoder decoder(encoding, lineEnds);
  KeyEvents keys;
  for (const std::string& chunk : chunks) {
    feedBytes(decoder, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), keys);
  }
  if (expire) decoder.expire(keys);
  return keys.events;
}

// The bytes are a std::string because some cases hold a zero byte and others are put together from
// repeated characters.
struct DecoderCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

// GoogleTest finds this overload through the argument's type and prints the name instead of the
// raw escape bytes.
void PrintTo(const DecoderCase& c, std::ostream* os) {
  *os << c.name;
}

// Instantiated once for each group of cases below. No name generator is given, so the tests are
// numbered and the case's name has to come from the failure message.
class KeyDecoderTable : public testing::TestWithParam<DecoderCase> {};

// The whole string is one read and the wait never runs out here. A row that ends in a lone Esc
// would therefore show no key for it; such cases belong in the expiry tests.
TEST_P(KeyDecoderTable, GivesTheKeysOfTheBytes) {
  const DecoderCase& c = GetParam();
  const std::vector<KeyEvent> keys = decode({c.bytes});
  EXPECT_EQ(describeEvents(keys), describe(c.keys)) << c.name;
}

// A case is named by what it tests.
std::string nameOfCase(const testing::TestParamInfo<DecoderCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Characters, KeyDecoderTable,
    testing::Values(
        DecoderCase{"letter", "a", {kLetterA}},
        DecoderCase{"capital", "A", {{'A', 0x1E, 'A', kShift}}},
        DecoderCase{"digit_and_sign", "5$", {{'5', 0x06, '5', 0}, {'4', 0x05, '$', kShift}}},
        DecoderCase{"space", " ", {{0x20, 0x39, ' ', 0}}},
        DecoderCase{"cyrillic_on_its_key",
                    "\xD0\xB4\xD0\x94",
                    {{'L', 0x26, 0xE4, 0}, {'L', 0x26, 0xC4, kShift}}},
        DecoderCase{"cyrillic_yo", "\xD1\x91", {{0xC0, 0x29, 0xB8, 0}}},
        DecoderCase{
            "in_1251_on_no_key", "\xE2\x82\xAC\xE2\x84\x96", {{0, 0, 0x88, 0}, {0, 0, 0xB9, 0}}},
        DecoderCase{"not_in_1251", "\xC3\xA4\xE2\x98\xBA", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        DecoderCase{"several_in_one_read", "ab\r", {kLetterA, {'B', 0x30, 'b', 0}, kEnter}}),
    nameOfCase);

INSTANTIATE_TEST_SUITE_P(
    ControlBytes, KeyDecoderTable,
    testing::Values(DecoderCase{"carriage_return_is_enter", "\r", {kEnter}},
                    DecoderCase{"line_feed_is_ctrl_enter", "\n", {{0x0D, 0x1C, 10, kCtrl}}},
                    DecoderCase{"delete_is_backspace", "\x7F", {kBackspaceKey}},
                    DecoderCase{"ctrl_h_is_backspace", "\x08", {kBackspaceKey}},
                    DecoderCase{"tab", "\t", {kTabKey}},
                    DecoderCase{"ctrl_c", "\x03", {{'C', 0x2E, 3, kCtrl}}},
                    DecoderCase{"ctrl_s", "\x13", {{'S', 0x1F, 19, kCtrl}}},
                    DecoderCase{"ctrl_y", "\x19", {{'Y', 0x15, 25, kCtrl}}},
                    DecoderCase{"ctrl_z", "\x1A", {{'Z', 0x2C, 26, kCtrl}}},
                    DecoderCase{"ctrl_a", "\x01", {{'A', 0x1E, 1, kCtrl}}},
                    DecoderCase{"ctrl_space", std::string(1, '\0'), {{0x20, 0x39, 0, kCtrl}}},
                    DecoderCase{"ctrl_close_bracket", "\x1D", {{0xDD, 0x1B, 29, kCtrl}}}),
    nameOfCase);

INSTANTIATE_TEST_SUITE_P(
    CursorKeys, KeyDecoderTable,
    testing::Values(
        DecoderCase{"csi_arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
        DecoderCase{"ss3_arrows", "\x1bOA\x1bOD", {kUp, kLeft}},
        DecoderCase{"csi_home_end", "\x1b[H\x1b[F", {kHome, kEnd}},
        DecoderCase{"ss3_home_end", "\x1bOH\x1bOF", {kHome, kEnd}},
        DecoderCase{"vt220_home_end", "\x1b[1~\x1b[4~", {kHome, kEnd}},
        DecoderCase{"rxvt_home_end", "\x1b[7~\x1b[8~", {kHome, kEnd}},
        DecoderCase{"insert_delete", "\x1b[2~\x1b[3~", {kInsert, kDeleteKey}},
        DecoderCase{"page_up_down", "\x1b[5~\x1b[6~", {kPageUp, kPageDown}},
        DecoderCase{"keypad_5", "\x1b[E", {{0x0C, 0x4C, 0, 0}}}),
    nameOfCase);

INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeyDecoderTable,
    testing::Values(DecoderCase{"ss3_f1_to_f4",
                                "\x1bOP\x1bOQ\x1bOR\x1bOS",
                                {kF1, {0x71, 0x3C, 0, 0}, {0x72, 0x3D, 0, 0}, {0x73, 0x3E, 0, 0}}},
                    DecoderCase{"vt220_f1_f5_f6",
                                "\x1b[11~\x1b[15~\x1b[17~",
                                {kF1, {0x74, 0x3F, 0, 0}, {0x75, 0x40, 0, 0}}},
                    DecoderCase{"f10_to_f12",
                                "\x1b[21~\x1b[23~\x1b[24~",
                                {{0x79, 0x44, 0, 0}, {0x7A, 0x57, 0, 0}, {0x7B, 0x58, 0, 0}}},
                    DecoderCase{
                        "linux_console_f1_f5", "\x1b[[A\x1b[[E", {kF1, {0x74, 0x3F, 0, 0}}}),
    nameOfCase);

INSTANTIATE_TEST_SUITE_P(
    Modifiers, KeyDecoderTable,
    testing::Values(DecoderCase{"shift_left", "\x1b[1;2D", {with(kLeft, kShift)}},
                    DecoderCase{"alt_up", "\x1b[1;3A", {with(kUp, kAlt)}},
                    DecoderCase{"ctrl_home", "\x1b[1;5H", {with(kHome, kCtrl)}},
                    DecoderCase{"ctrl_shift_right", "\x1b[1;6C", {with(kRight, kCtrl | kShift)}},
                    DecoderCase{"ctrl_alt_end", "\x1b[1;7F", {with(kEnd, kCtrl | kAlt)}},
                    DecoderCase{"meta_is_alt", "\x1b[1;9D", {with(kLeft, kAlt)}},
                    DecoderCase{"ctrl_delete", "\x1b[3;5~", {with(kDeleteKey, kCtrl)}},
                    DecoderCase{"shift_f1", "\x1b[1;2P", {with(kF1, kShift)}},
                    DecoderCase{"ss3_with_modifier", "\x1bO5D", {with(kLeft, kCtrl)}},
                    DecoderCase{"rxvt_shift_ctrl",
                                "\x1b[2$\x1b[7^\x1b[3@",
                                {with(kInsert, kShift), with(kHome, kCtrl),
                                 with(kDeleteKey, kCtrl | kShift)}},
                    DecoderCase{"shift_tab", "\x1b[Z", {with(kTabKey, kShift)}}),
    nameOfCase);

INSTANTIATE_TEST_SUITE_P(
    AltPrefix, KeyDecoderTable,
    testing::Values(DecoderCase{"alt_letter",
                                "\x1b"
                                "a",
                                {with(kLetterA, kAlt)}},
                    DecoderCase{"alt_cyrillic", "\x1b\xD0\xB4", {{'L', 0x26, 0xE4, kAlt}}},
                    DecoderCase{"alt_backspace", "\x1b\x7F", {with(kBackspaceKey, kAlt)}},
                    DecoderCase{"alt_enter", "\x1b\r", {with(kEnter, kAlt)}},
                    DecoderCase{"alt_sequence", "\x1b\x1b[A", {with(kUp, kAlt)}},
                    DecoderCase{"esc_then_alt_letter",
                                "\x1b\x1b"
                                "a",
                                {kEsc, with(kLetterA, kAlt)}},
                    DecoderCase{"alt_only_on_the_next_key",
                                "\x1b"
                                "aa",
                                {with(kLetterA, kAlt), kLetterA}}),
    nameOfCase);

INSTANTIATE_TEST_SUITE_P(
    ApplicationKeypad, KeyDecoderTable,
    testing::Values(
        DecoderCase{"enter", "\x1bOM", {with(kEnter, kEnhanced)}},
        DecoderCase{"divide", "\x1bOo", {{0x6F, 0x35, '/', kEnhanced}}},
        DecoderCase{"digits", "\x1bOp\x1bOw", {{0x60, 0x52, '0', 0}, {0x67, 0x47, '7', 0}}},
        DecoderCase{"operators", "\x1bOj\x1bOm", {{0x6A, 0x37, '*', 0}, {0x6D, 0x4A, '-', 0}}}),
    nameOfCase);

// The terminals that tell every key (kitty, xterm's modifyOtherKeys), in what the recordings of
// the real terminals (key_fixtures_test.cpp) do not show. Until kitty has said that it reports
// releases, each press stands for the key going down and up.
INSTANTIATE_TEST_SUITE_P(
    EveryKey, KeyDecoderTable,
    testing::Values(
        DecoderCase{"text_of_a_cyrillic_layout_on_its_us_key",
                    "\x1b[1092:1060:97;2;1060u",
                    {{'A', 0x1E, 0xD4, kShift}}},
        DecoderCase{"text_of_two_characters", "\x1b[97;;97:98u", {kLetterA, {'B', 0x30, 'b', 0}}},
        DecoderCase{"text_not_in_1251_is_no_key", "\x1b[228;;228u", {}},
        DecoderCase{
            "a_shifted_control_is_no_character", "\x1b[93:27;2u", {{0xDD, 0x1B, ']', kShift}}},
        DecoderCase{
            "ctrl_of_a_cyrillic_letter_by_its_us_key", "\x1b[1092::97;5u", {{'A', 0x1E, 1, kCtrl}}},
        DecoderCase{"ctrl_backspace", "\x1b[127;5u", {{0x08, 0x0E, 127, kCtrl}}},
        DecoderCase{"caps_lock_state", "\x1b[97;65;65u", {{'A', 0x1E, 'A', ControlKey::kCapsLock}}},
        DecoderCase{"meta_counts_as_alt", "\x1b[97;33u", {with(kLetterA, kAlt)}},
        DecoderCase{"f13_and_f21", "\x1b[57376u\x1b[57384u", {{0x7C, 0x64, 0, 0}, {0x84, 0, 0, 0}}},
        DecoderCase{"keypad_equal", "\x1b[57415u", {{0xBB, 0x0D, '=', 0}}},
        DecoderCase{"right_alt_is_enhanced",
                    "\x1b[57449u",
                    {{0x12, 0x38, 0, ControlKey::kRightAlt | kEnhanced}}},
        DecoderCase{"media_key_is_nothing", "\x1b[57428u", {}},
        DecoderCase{
            "release_before_the_answer", "\x1b[97;1:3u", {{'A', 0x1E, 'a', 0, KeyMotion::Up}}},
        DecoderCase{"classic_form_with_event_type",
                    "\x1b[1;5:2D",
                    {{0x25, 0x4B, 0, kCtrl | kEnhanced, KeyMotion::Down}}},
        DecoderCase{"answer_without_releases", "\x1b[?1u\x1b[97u", {kLetterA}},
        DecoderCase{"other_keys_ctrl_enter", "\x1b[27;5;13~", {{0x0D, 0x1C, 10, kCtrl}}},
        DecoderCase{"other_keys_ctrl_shift_a", "\x1b[27;6;65~", {{'A', 0x1E, 1, kCtrl | kShift}}},
        DecoderCase{"other_keys_without_a_code", "\x1b[27;5~", {}},
        DecoderCase{"broken", "\x1b[9=2u\x1b[>1u\x1b[97;2:3:4:5;1:2:3", {}}),
    nameOfCase);

// The answers to the query for kitty's flags are counted, however split; the last one says
// whether releases are reported. They give no key.
TEST(KeyDecoder, CountsTheAnswersToTheQueryForKittysFlags) {
  TerminalEncoding encoding("UTF-8");
  KeyDecoder decoder(encoding, KeyDecoder::LineEnds::Terminal);
  KeyEvents keys;
  const auto feed = [&](const std::string& bytes) {
    feedBytes(decoder, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
  };
  feed("\x1b[13u\x1b[>1u\x1b[?1$y");
  EXPECT_EQ(decoder.flagsAnswers(), 0u);
  feed("\x1b[?31u");
  EXPECT_EQ(decoder.flagsAnswers(), 1u);
  feed("\x1b[?");
  EXPECT_EQ(decoder.flagsAnswers(), 1u);
  feed("0u");
  EXPECT_EQ(decoder.flagsAnswers(), 2u);
  EXPECT_FALSE(decoder.releasesReported());
  EXPECT_EQ(describeEvents(keys.events), describe({kEnter})) << "the press before the answers";
}

// Whatever a sequence is, a broken or unknown one gives no key and what follows is read anew.
INSTANTIATE_TEST_SUITE_P(
    Garbage, KeyDecoderTable,
    testing::Values(
        DecoderCase{"unknown_tilde_number", "\x1b[99~a", {kLetterA}},
        DecoderCase{"bracketed_paste_marks", "\x1b[200~\x1b[201~", {}},
        DecoderCase{"private_sequence", "\x1b[?1;2c", {}},
        DecoderCase{"mouse_report", "\x1b[<0;12;5M", {}},
        DecoderCase{"old_mouse_report", "\x1b[M !!a", {kLetterA}},
        DecoderCase{"old_mouse_report_of_any_bytes",
                    "\x1b[M\x1b\r\xD0"
                    "a",
                    {kLetterA}},
        DecoderCase{"three_parameters", "\x1b[1;5;2~", {}},
        DecoderCase{"cursor_key_with_count", "\x1b[5A", {}},
        DecoderCase{"unknown_final", "\x1b[1;5y\x1bOz", {}},
        DecoderCase{"control_byte_breaks_sequence", "\x1b[1;\x01", {{'A', 0x1E, 1, kCtrl}}},
        DecoderCase{"esc_breaks_sequence", "\x1b[1;\x1b[A", {kUp}},
        DecoderCase{"high_byte_breaks_ss3", "\x1bO\xD0\xB4", {{'L', 0x26, 0xE4, 0}}},
        DecoderCase{"over_long", "\x1b[" + std::string(40, '1') + "A" + "a", {kLetterA}},
        DecoderCase{"over_long_skipped_to_its_end",
                    "\x1b[" + std::string(100, ';') + "~" + "\x1b[A",
                    {kUp}},
        DecoderCase{"over_long_ss3", "\x1bO" + std::string(40, '2') + "Pa", {kLetterA}},
        DecoderCase{"broken_utf8",
                    "\xFF\xD0"
                    "a\x80",
                    {kLetterA}}),
    nameOfCase);

// A sequence split over reads is the same key.
TEST(KeyDecoderSplitReads, GiveTheSameKeys) {
  // An Esc at the end of a read may be the key itself or the start of a sequence, so it gives
  // nothing until the next read or the expiry decides.
  EXPECT_EQ(describeEvents(decode({"\x1b", "[A"})), describe({kUp}));
  EXPECT_EQ(describeEvents(decode({"\x1b[", "1;5", "H"})), describe({with(kHome, kCtrl)}));
  EXPECT_EQ(describeEvents(decode({"\x1bO", "P"})), describe({kF1}));
  // Two things wait at once here, the Esc that becomes Alt and the sequence after it, and both
  // have to survive three more reads.
  EXPECT_EQ(describeEvents(decode({"\x1b", "\x1b", "[", "D"})), describe({with(kLeft, kAlt)}));
  EXPECT_EQ(describeEvents(decode({"\x1b", "a"})), describe({with(kLetterA, kAlt)}));
  // The two halves of one UTF-8 character. The first byte is kept and must not come out as a key
  // of its own.
  EXPECT_EQ(describeEvents(decode({"\xD0", "\x94"})), describe({{'L', 0x26, 0xC4, kShift}}));
  // A paste mark cut inside its number: the digits of all the reads together make 200, and the x
  // after the tilde is an ordinary key again.
  EXPECT_EQ(describeEvents(decode({"\x1b[2", "0", "0~", "x"})), describe({{'X', 0x2D, 'x', 0}}));
  // The old mouse report is three bytes counted after the M, and the count runs on over the reads:
  // the space, then both exclamation marks. Only the byte after them is typed.
  EXPECT_EQ(describeEvents(decode({"\x1b[M", " ", "!!", "a"})), describe({kLetterA}));
}

// The host reads the two bytes after an Esc together and hands them over as a pair: whether
// the pair is taken as a sequence at once or fed a byte at a time, the keys are those of the
// bytes fed one by one, for every pair, after an Esc alone, after a key and where kitty's
// protocol reports releases. A pair not taken changes nothing.
TEST(KeyDecoderSplitReads, APairAfterAnEscGivesTheKeysOfItsBytes) {
  TerminalEncoding encoding("UTF-8");
  const auto bytesOf = [](const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
  };
  for (const std::string before : {"\x1b", "x\x1b", "\x1b[?31u\x1b"}) {
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        const std::string after = "a";
        KeyDecoder byBytes(encoding, KeyDecoder::LineEnds::Terminal);
        KeyEvents expected;
        const std::string all =
            before + static_cast<char>(first) + static_cast<char>(second) + after;
        feedBytes(byBytes, bytesOf(all), all.size(), expected);
        byBytes.expire(expected);

        KeyDecoder byPair(encoding, KeyDecoder::LineEnds::Terminal);
        KeyEvents keys;
        feedBytes(byPair, bytesOf(before), before.size(), keys);
        ASSERT_TRUE(byPair.afterEscape());
        const size_t keysBefore = keys.events.size();
        if (!byPair.feedBareSequence(static_cast<uint8_t>(first), static_cast<uint8_t>(second),
                                     keys)) {
          ASSERT_EQ(keys.events.size(), keysBefore) << "a pair not taken gave keys";
          ASSERT_TRUE(byPair.afterEscape()) << "a pair not taken was fed";
          byPair.feedByte(static_cast<uint8_t>(first), keys);
          byPair.feedByte(static_cast<uint8_t>(second), keys);
        }
        feedBytes(byPair, bytesOf(after), after.size(), keys);
        byPair.expire(keys);
        ASSERT_EQ(describeEvents(keys.events), describeEvents(expected.events))
            << "after " << before.size() << " bytes, the pair " << first << " " << second;
      }
    }
  }
}

// When nothing more comes in time, what waits is decided.
TEST(KeyDecoderExpiry, DecidesWhatWaits) {
  EXPECT_EQ(describeEvents(decode({"\x1b"}, true)), describe({kEsc}));
  // Two waiting Escs are two strokes of the key, not Esc with Alt.
  EXPECT_EQ(describeEvents(decode({"\x1b\x1b"}, true)), describe({kEsc, kEsc}));
  // An opening with nothing behind it can also be typed by hand as Alt and a character, so it is
  // given as that key. For the capital O in the next case Shift is added.
  EXPECT_EQ(describeEvents(decode({"\x1b["}, true)), describe({{0xDB, 0x1A, '[', kAlt}}));
  EXPECT_EQ(describeEvents(decode({"\x1bO"}, true)), describe({{'O', 0x18, 'O', kShift | kAlt}}));
  // The first Esc stands by itself; only the one right before the bracket turns into Alt.
  EXPECT_EQ(describeEvents(decode({"\x1b\x1b["}, true)), describe({kEsc, {0xDB, 0x1A, '[', kAlt}}));
  // Once a parameter has been read it can no longer be a single Alt stroke, so the rest is dropped
  // without a key. The part of a mouse report below goes the same way.
  EXPECT_EQ(describeEvents(decode({"\x1b[1;"}, true)), describe({}));
  EXPECT_EQ(describeEvents(decode({"\x1b[M "}, true)), describe({}));
  // With nothing waiting, the expiry adds no event.
  EXPECT_EQ(describeEvents(decode({"a"}, true)), describe({kLetterA}));
}

TEST(KeyDecoderExpiry, SaysWhenSomethingWaitsAndStartsAfreshAfterwards) {
  TerminalEncoding encoding("UTF-8");
  KeyDecoder decoder(encoding, KeyDecoder::LineEnds::Terminal);
  KeyEvents keys;
  EXPECT_FALSE(decoder.awaitsSequence());
  feedBytes(decoder, reinterpret_cast<const uint8_t*>("\x1b[1;"), 4, keys);
  EXPECT_TRUE(decoder.awaitsSequence());
  decoder.expire(keys);
  EXPECT_FALSE(decoder.awaitsSequence());
  feedBytes(decoder, reinterpret_cast<const uint8_t*>("a"), 1, keys);
  EXPECT_EQ(describeEvents(keys.events), describe({kLetterA}));
  // A partly read character is no sequence: nothing to wait for.
  keys.events.clear();
  feedBytes(decoder, reinterpret_cast<const uint8_t*>("\xD0"), 1, keys);
  EXPECT_FALSE(decoder.awaitsSequence());
}

// With Terminal line ends a line feed is Ctrl+Enter; with Stream it is a plain Enter, unless it
// completes a carriage return right before it.
TEST(KeyDecoderStream, LineEndsAreEnterAndCrLfIsOne) {
  using LineEnds = KeyDecoder::LineEnds;
  EXPECT_EQ(describeEvents(decode({"\r\n"}, false, LineEnds::Stream)), describe({kEnter}));
  // The pair may be cut between two reads, so the decoder has to remember that the last byte was a
  // carriage return.
  EXPECT_EQ(describeEvents(decode({"\r", "\n"}, false, LineEnds::Stream)), describe({kEnter}));
  EXPECT_EQ(describeEvents(decode({"\n"}, false, LineEnds::Stream)), describe({kEnter}));
  // Only the order CR, LF makes a pair; the other way round each byte is an Enter.
  EXPECT_EQ(describeEvents(decode({"\n\r"}, false, LineEnds::Stream)), describe({kEnter, kEnter}));
  // A line feed joins just the carriage return next to it, so the first CR remains an Enter of its
  // own.
  EXPECT_EQ(describeEvents(decode({"\r\r\n"}, false, LineEnds::Stream)),
            describe({kEnter, kEnter}));
  // The letter between them ends the memory of the carriage return, so the later line feed counts
  // by itself.
  EXPECT_EQ(describeEvents(decode({"a\r", "a\n"}, false, LineEnds::Stream)),
            describe({kLetterA, kEnter, kLetterA, kEnter}));
}

TEST(KeyDecoderStream, FinishDecidesWhatWaitsAndDropsAPartCharacter) {
  TerminalEncoding encoding("UTF-8");
  KeyDecoder decoder(encoding, KeyDecoder::LineEnds::Stream);
  KeyEvents keys;
  feedBytes(decoder, reinterpret_cast<const uint8_t*>("\x1b"), 1, keys);
  decoder.finish(keys);
  EXPECT_EQ(describeEvents(keys.events), describe({kEsc}));
  keys.events.clear();
  feedBytes(decoder, reinterpret_cast<const uint8_t*>("\xD0"), 1, keys);
  decoder.finish(keys);
  feedBytes(decoder,
            reinterpret_cast<const uint8_t*>("\x94"
                                             "a"),
            2, keys);
  EXPECT_EQ(describeEvents(keys.events), describe({kLetterA}));
}

// ---- Every sequence of the key table ----

// The function keys: Fn has the virtual key 0x70 + n - 1 and the scan codes of a PC keyboard.
constexpr Key functionKey(int n) {
  // Indexed by n - 1 and good for n from 1 to 20 only. F11 has the virtual key 0x7A and, as the
  // eleventh entry, the scan code 0x57.
  constexpr uint16_t kScan[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
                                0x57, 0x58, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B};
  // The sum is an int, and list initialisation does not allow it to narrow to 16 bits without the
  // cast.
  return {static_cast<uint16_t>(0x70 + n - 1), kScan[n - 1], 0, 0};
}
// Keypad digit d with Num Lock: the virtual key 0x60 + d, the scan code of its key.
constexpr Key keypadDigit(int d) {
  // Indexed by the digit, so the order is not that of the scan codes, which run along the keypad's
  // rows from the top: 0x47 to 0x49 for 7 to 9, 0x4B to 0x4D for 4 to 6, 0x4F to 0x51 for 1 to 3,
  // and 0x52 for 0.
  constexpr uint16_t kScan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  return {static_cast<uint16_t>(0x60 + d), kScan[d], static_cast<uint8_t>('0' + d), 0};
}
// The keypad's 5 without Num Lock. It has neither a character nor the enhanced flag.
constexpr Key kClear{0x0C, 0x4C, 0, 0};

// A plain C string is enough here, as none of the sequences holds a zero byte.
struct SequenceCase {
  const char* bytes;
  Key key;
};

// One case for each entry of the table, by the form a terminal sends.
const SequenceCase kEverySequence[] = {
    // CSI and SS3 letters.
    {"\x1b[A", kUp},
    {"\x1b[B", kDown},
    {"\x1b[C", kRight},
    {"\x1b[D", kLeft},
    {"\x1b[E", kClear},
    {"\x1b[F", kEnd},
    {"\x1b[H", kHome},
    {"\x1b[P", functionKey(1)},
    {"\x1b[Q", functionKey(2)},
    {"\x1b[R", functionKey(3)},
    {"\x1b[S", functionKey(4)},
    {"\x1b[Z", with(kTabKey, kShift)},
    {"\x1bOA", kUp},
    {"\x1bOB", kDown},
    {"\x1bOC", kRight},
    {"\x1bOD", kLeft},
    {"\x1bOE", kClear},
    {"\x1bOF", kEnd},
    {"\x1bOH", kHome},
    {"\x1bOP", functionKey(1)},
    {"\x1bOQ", functionKey(2)},
    {"\x1bOR", functionKey(3)},
    {"\x1bOS", functionKey(4)},
    // The application keypad.
    {"\x1bOM", with(kEnter, kEnhanced)},
    {"\x1bOX", {0xBB, 0x0D, '=', 0}},
    {"\x1bOj", {0x6A, 0x37, '*', 0}},
    {"\x1bOk", {0x6B, 0x4E, '+', 0}},
    {"\x1bOm", {0x6D, 0x4A, '-', 0}},
    {"\x1bOn", {0x6E, 0x53, '.', 0}},
    {"\x1bOo", {0x6F, 0x35, '/', kEnhanced}},
    {"\x1bOp", keypadDigit(0)},
    {"\x1bOq", keypadDigit(1)},
    {"\x1bOr", keypadDigit(2)},
    {"\x1bOs", keypadDigit(3)},
    {"\x1bOt", keypadDigit(4)},
    {"\x1bOu", keypadDigit(5)},
    {"\x1bOv", keypadDigit(6)},
    {"\x1bOw", keypadDigit(7)},
    {"\x1bOx", keypadDigit(8)},
    {"\x1bOy", keypadDigit(9)},
    // The Linux console's F1 to F5.
    {"\x1b[[A", functionKey(1)},
    {"\x1b[[B", functionKey(2)},
    {"\x1b[[C", functionKey(3)},
    {"\x1b[[D", functionKey(4)},
    {"\x1b[[E", functionKey(5)},
    // VT220's numbers, rxvt's Home and End, kitty's keypad 5.
    {"\x1b[1~", kHome},
    {"\x1b[2~", kInsert},
    {"\x1b[3~", kDeleteKey},
    {"\x1b[4~", kEnd},
    {"\x1b[5~", kPageUp},
    {"\x1b[6~", kPageDown},
    {"\x1b[7~", kHome},
    {"\x1b[8~", kEnd},
    {"\x1b[11~", functionKey(1)},
    {"\x1b[12~", functionKey(2)},
    {"\x1b[13~", functionKey(3)},
    {"\x1b[14~", functionKey(4)},
    {"\x1b[15~", functionKey(5)},
    {"\x1b[17~", functionKey(6)},
    {"\x1b[18~", functionKey(7)},
    {"\x1b[19~", functionKey(8)},
    {"\x1b[20~", functionKey(9)},
    {"\x1b[21~", functionKey(10)},
    {"\x1b[23~", functionKey(11)},
    {"\x1b[24~", functionKey(12)},
    {"\x1b[25~", functionKey(13)},
    {"\x1b[26~", functionKey(14)},
    {"\x1b[28~", functionKey(15)},
    {"\x1b[29~", functionKey(16)},
    {"\x1b[31~", functionKey(17)},
    {"\x1b[32~", functionKey(18)},
    {"\x1b[33~", functionKey(19)},
    {"\x1b[34~", functionKey(20)},
    {"\x1b[57427~", kClear},
    // rxvt's Shift arrows after Esc [, its Ctrl arrows after Esc O, the keypad's Tab.
    {"\x1b[a", with(kUp, kShift)},
    {"\x1b[b", with(kDown, kShift)},
    {"\x1b[c", with(kRight, kShift)},
    {"\x1b[d", with(kLeft, kShift)},
    {"\x1bOa", with(kUp, kCtrl)},
    {"\x1bOb", with(kDown, kCtrl)},
    {"\x1bOc", with(kRight, kCtrl)},
    {"\x1bOd", with(kLeft, kCtrl)},
    {"\x1bOI", kTabKey},
    // rxvt's Shift, Ctrl and Ctrl+Shift finals.
    {"\x1b[3$", with(kDeleteKey, kShift)},
    {"\x1b[5^", with(kPageUp, kCtrl)},
    {"\x1b[17@", with(functionKey(6), kCtrl | kShift)},
};

TEST(KeyTableSequences, EachGivesItsKey) {
  for (const SequenceCase& c : kEverySequence) {
    // The message starts after the Esc, so that a failure does not send a live sequence to the
    // terminal that shows it.
    EXPECT_EQ(describeEvents(decode({c.bytes})), describe({c.key})) << c.bytes + 1;
  }
}

// The bytes of each entry of the table, in each of its forms, are among the cases above.
TEST(KeyTableSequences, EveryEntryHasItsCase) {
  // The other direction of the test above: this one starts from the decoder's table, so an entry
  // added there without a case here fails.
  std::vector<std::string> tested;
  for (const SequenceCase& c : kEverySequence) tested.emplace_back(c.bytes);
  using KeyTable::Introducer;
  const std::pair<Introducer, const char*> kIntroducers[] = {
      {Introducer::Csi, "\x1b["}, {Introducer::Ss3, "\x1bO"}, {Introducer::LinuxConsole, "\x1b[["}};
  size_t forms = 0;
  for (const KeyTable::SequenceEntry& entry : KeyTable::kSequences) {
    for (const auto& [introducer, opening] : kIntroducers) {
      // The introducers of an entry are a set of bits, so one entry can stand for several forms,
      // such as Up after both CSI and SS3. Each form needs its own case.
      if ((entry.introducers & static_cast<uint8_t>(introducer)) == 0) continue;
      std::string bytes = opening;
      // A number of 0 means that the sequence has none: F1 as a letter is the opening and P, while
      // F5 as number 15 is the opening, "15" and the tilde.
      if (entry.number != 0) bytes += std::to_string(entry.number);
      bytes += static_cast<char>(entry.final);
      ++forms;
      EXPECT_NE(std::find(tested.begin(), tested.end(), bytes), tested.end()) << bytes.substr(1);
    }
  }
  // The search above cannot see a case that is listed twice or has no entry; comparing the counts
  // can. Another case with an rxvt final changes the 3.
  EXPECT_EQ(forms + 3, tested.size()) << "the three rxvt finals besides the table's forms";
}

// The modifier parameter of each protocol, every bit alone: Meta is Alt in both, kitty's bit 8
// (Super) and 16 (Hyper) have no flag, kitty's lock bits are the console's lock flags.
TEST(KeyTableModifiers, EachBitInEachProtocol) {
  using KeyTable::ModifierBits;
  struct Case {
    // The value as it stands in the sequence, that is 1 plus the bits. The two fields after it are
    // the flags expected under each protocol.
    uint32_t parameter;
    uint32_t xterm;
    uint32_t kitty;
  };
  const Case kCases[] = {
      {0, 0, 0},
      {1, 0, 0},
      {1 + 1, kShift, kShift},
      {1 + 2, kAlt, kAlt},
      {1 + 4, kCtrl, kCtrl},
      {1 + 8, kAlt, 0},
      {1 + 16, 0, 0},
      {1 + 32, 0, kAlt},
      {1 + 64, 0, ControlKey::kCapsLock},
      {1 + 128, 0, ControlKey::kNumLock},
      {1 + 7, kShift | kAlt | kCtrl, kShift | kAlt | kCtrl},
  };
  for (const Case& c : kCases) {
    // A parameter of 0 has to give no flags, though taking 1 from an unsigned 0 would set every
    // bit. The protocols part at 9, which is Alt for xterm and nothing for kitty, and at 33, where
    // it is the reverse.
    EXPECT_EQ(KeyTable::modifiers(c.parameter, ModifierBits::Xterm), c.xterm) << c.parameter;
    EXPECT_EQ(KeyTable::modifiers(c.parameter, ModifierBits::Kitty), c.kitty) << c.parameter;
  }
}

// ---- Every code of kitty's `u` form ----

struct CodeCase {
  // The number before the final u, sent without a modifier or an event type.
  uint32_t code;
  Key key;
};

// kitty's codes of the keys without a character, each as "Esc [ code u", before kitty has said
// that it reports releases (a stroke). The keypad's keys are no enhanced keys; a modifier key
// carries its own flag.
const CodeCase kEveryKittyCode[] = {
    {13, kEnter},
    {9, kTabKey},
    {8, kBackspaceKey},
    {127, kBackspaceKey},
    {27, kEsc},
    {57409, {0x6E, 0x53, '.', 0}},
    {57410, {0x6F, 0x35, '/', kEnhanced}},
    {57411, {0x6A, 0x37, '*', 0}},
    {57412, {0x6D, 0x4A, '-', 0}},
    {57413, {0x6B, 0x4E, '+', 0}},
    {57414, with(kEnter, kEnhanced)},
    {57415, {0xBB, 0x0D, '=', 0}},
    {57417, {0x25, 0x4B, 0, 0}},
    {57418, {0x27, 0x4D, 0, 0}},
    {57419, {0x26, 0x48, 0, 0}},
    {57420, {0x28, 0x50, 0, 0}},
    {57421, {0x21, 0x49, 0, 0}},
    {57422, {0x22, 0x51, 0, 0}},
    {57423, {0x24, 0x47, 0, 0}},
    {57424, {0x23, 0x4F, 0, 0}},
    {57425, {0x2D, 0x52, 0, 0}},
    {57426, {0x2E, 0x53, 0, 0}},
    {57427, kClear},
    {57358, {0x14, 0x3A, 0, 0}},
    {57359, {0x91, 0x46, 0, 0}},
    {57360, {0x90, 0x45, 0, kEnhanced}},
    {57361, {0x2C, 0x37, 0, kEnhanced}},
    {57362, {0x13, 0x45, 0, 0}},
    {57363, {0x5D, 0x5D, 0, kEnhanced}},
    {57441, {0x10, 0x2A, 0, kShift}},
    {57442, {0x11, 0x1D, 0, kCtrl}},
    {57443, {0x12, 0x38, 0, kAlt}},
    {57444, {0x5B, 0x5B, 0, kEnhanced}},
    {57446, {0x12, 0x38, 0, kAlt}},
    {57447, {0x10, 0x36, 0, kShift}},
    {57448, {0x11, 0x1D, 0, kEnhanced | ControlKey::kRightCtrl}},
    {57449, {0x12, 0x38, 0, kEnhanced | ControlKey::kRightAlt}},
    {57450, {0x5C, 0x5C, 0, kEnhanced}},
    {57452, {0x12, 0x38, 0, kEnhanced | ControlKey::kRightAlt}},
    {57453, {0x12, 0x38, 0, kEnhanced | ControlKey::kRightAlt}},
    {57399, keypadDigit(0)},
    {57400, keypadDigit(1)},
    {57401, keypadDigit(2)},
    {57402, keypadDigit(3)},
    {57403, keypadDigit(4)},
    {57404, keypadDigit(5)},
    {57405, keypadDigit(6)},
    {57406, keypadDigit(7)},
    {57407, keypadDigit(8)},
    {57408, keypadDigit(9)},
    {57376, functionKey(13)},
    {57377, functionKey(14)},
    {57378, functionKey(15)},
    {57379, functionKey(16)},
    {57380, functionKey(17)},
    {57381, functionKey(18)},
    {57382, functionKey(19)},
    {57383, functionKey(20)},
    {57384, {0x84, 0, 0, 0}},  // F21 to F24: the console's virtual keys, no scan code
    {57385, {0x85, 0, 0, 0}},
    {57386, {0x86, 0, 0, 0}},
    {57387, {0x87, 0, 0, 0}},
};

TEST(KittyCodes, EachGivesItsKey) {
  for (const CodeCase& c : kEveryKittyCode) {
    // Code 57409 becomes "Esc [ 57409 u". Each code gets a decoder of its own, so a modifier key
    // pressed in one row cannot add its flag to the next.
    const std::string bytes = "\x1b[" + std::to_string(c.code) + "u";
    EXPECT_EQ(describeEvents(decode({bytes})), describe({c.key})) << c.code;
  }
}

// ---- Reply strings ----

// A terminal's answers, as they come late between typed keys: each is read to its end and gives
// no key, however it is split.
const char* const kReplies[] = {
    "\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\",       // OSC, ended by ST
    "\x1b]10;rgb:ffff/ffff/ffff\x07",         // OSC, ended by BEL
    "\x1bP1$r0;1m\x1b\\",                     // DCS (DECRQSS)
    "\x1bP>|kitty(0.26.5)\x1b\\",             // DCS (XTVERSION)
    "\x1b_Gi=31;OK\x1b\\",                    // APC (kitty's graphics)
    "\x1b^private message\x1b\\",             // PM
    "\x1bXstart of string\x1b\\",             // SOS
    "\x1b]2;\xD0\xBC\xD0\xB8\xD1\x80\x1b\\",  // OSC with UTF-8 text
};

TEST(KeyDecoderReplyStrings, AreNoKeysSplitAtEveryByte) {
  // A typed letter on either side shows both faults at once: a string that swallows its neighbours
  // and one that leaks its own bytes as keys.
  const std::vector<Key> around = {kLetterA, {'B', 0x30, 'b', 0}};
  for (const char* reply : kReplies) {
    const std::string bytes = std::string("a") + reply + "b";
    EXPECT_EQ(describeEvents(decode({bytes})), describe(around)) << reply + 1;
    // From 1 to size - 1, so neither part is empty. The cuts also fall between the Esc and the
    // backslash that end a string, and inside the UTF-8 characters of the last reply.
    for (size_t at = 1; at < bytes.size(); ++at) {
      EXPECT_EQ(describeEvents(decode({bytes.substr(0, at), bytes.substr(at)})), describe(around))
          << reply + 1 << " split at " << at;
    }
    std::vector<std::string> singleBytes;
    // The first argument is a count: a string of one character, hence one read for each byte.
    for (const char byte : bytes) singleBytes.emplace_back(1, byte);
    EXPECT_EQ(describeEvents(decode(singleBytes)), describe(around)) << reply + 1;
  }
}

// Feeds each chunk as one read with a pause after it that outlasts the wait for a sequence.
std::vector<KeyEvent> decodeWithPauses(const std::vector<std::string>& chunks,
                                       const char* codeset = "UTF-8") {
  TerminalEncoding encoding(codeset);
  KeyDecoder decoder(encoding, KeyDecoder::LineEnds::Terminal);
  KeyEvents keys;
  for (const std::string& chunk : chunks) {
    feedBytes(decoder, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), keys);
    decoder.expire(keys);
  }
  return keys.events;
}

// A key as KeyTable makes it, with more modifiers: for the keys whose fields are not spelled out.
Key typedKey(char32_t character, uint32_t modifiers = 0) {
  const KeyEvent key = KeyTable::typed(character);
  return {key.virtualKeyCode, key.virtualScanCode, key.character, key.controlKeyState | modifiers};
}

// A terminal writes a reply at once: an introducer with nothing after it when the wait runs out
// is the Alt key that sends it (Alt+], Alt+Shift+P, Alt+_, Alt+^, Alt+Shift+X), and the keys
// typed after it are keys. Within the wait the same bytes open a string, however split.
TEST(KeyDecoderReplyStrings, AnIntroducerAloneAtTheWaitIsItsAltKey) {
  for (const char introducer : {']', 'P', '_', '^', 'X'}) {
    const std::string opening = std::string("\x1b") + introducer;
    EXPECT_EQ(describeEvents(decodeWithPauses({"<", opening, "bc>"})),
              describe({typedKey(U'<'), typedKey(static_cast<char32_t>(introducer), kAlt),
                        typedKey(U'b'), typedKey(U'c'), typedKey(U'>')}))
        << introducer;
    EXPECT_EQ(describeEvents(decode({"<", opening, "bc\x1b\\>"})),
              describe({typedKey(U'<'), typedKey(U'>')}))
        << introducer << ": a string split after its introducer, within the wait";
  }
  EXPECT_EQ(describeEvents(decodeWithPauses({"\x1b\x1b]"})),
            describe({kEsc, typedKey(U']', kAlt)}));
}

// A string that stops for longer than the wait has ended, what it held dropped: the keys after
// the pause are keys, and so is an Esc that came last.
TEST(KeyDecoderReplyStrings, AnUnfinishedStringEndsAtAPause) {
  EXPECT_EQ(describeEvents(decodeWithPauses({"\x1b]2;title", "abc"})),
            describe({kLetterA, typedKey(U'b'), typedKey(U'c')}));
  EXPECT_EQ(describeEvents(decodeWithPauses({"\x1bP1$r", "\r"})), describe({kEnter}));
  EXPECT_EQ(describeEvents(decodeWithPauses({"\x1b_Gi=1\x1b", "a"})), describe({kEsc, kLetterA}));
}

// However long a string is, it is dropped whole, whichever way it ends, and the keys after it
// are read.
TEST(KeyDecoderReplyStrings, AreDroppedWholeAtAnyLength) {
  const char* const kEnds[] = {"\x07", "\x1b\\", "\xC2\x9C", "\x9C", "\x18", "\x1a"};
  for (const size_t length : {5000u, 65536u, 1048576u}) {
    for (const char* end : kEnds) {
      std::string clipboard = "\x1b]52;c;";
      for (size_t i = 0; clipboard.size() < length; ++i) clipboard += "DQUJ"[i % 4];
      EXPECT_EQ(describeEvents(decode({clipboard + end + "a"})), describe({kLetterA}))
          << length << " bytes, ended by " << testing::PrintToString(std::string(end));
    }
  }
}

// What ends a string that a terminal never finished, and what comes of the bytes after it.
INSTANTIATE_TEST_SUITE_P(
    UnfinishedStrings, KeyDecoderTable,
    testing::Values(
        DecoderCase{"enter_ends_a_string_and_counts", "\x1b]11;rgb\ra", {kEnter, kLetterA}},
        DecoderCase{"an_esc_begins_a_sequence", "\x1bPabc\x1b[A", {kUp}},
        DecoderCase{"cancel_ends_a_string",
                    "\x1b_abc\x18"
                    "a",
                    {kLetterA}},
        DecoderCase{"an_8bit_st_ends_a_7bit_string",
                    "\x1b]11;rgb:0/0/0\xC2\x9C"
                    "a",
                    {kLetterA}},
        DecoderCase{"its_bare_byte_too",
                    "\x1b]11;rgb:0/0/0\x9C"
                    "a",
                    {kLetterA}},
        // U+015C is C5 9C: a continuation byte 0x9C is text, and the BEL after it ends the string.
        DecoderCase{"a_9c_inside_a_character_is_text",
                    "\x1b]2;\xC5\x9C\x07"
                    "a",
                    {kLetterA}}),
    nameOfCase);

// With 8-bit controls on (S8C1T), xterm sends C1 as UTF-8: C2 9B is CSI, C2 8F SS3, C2 9D OSC,
// C2 90 DCS, C2 9F APC, C2 9E PM, C2 98 SOS, C2 9C ST. Their bare bytes, which are no character
// in UTF-8, mean the same. Other C1 controls are nothing.
INSTANTIATE_TEST_SUITE_P(EightBitControls, KeyDecoderTable,
                         testing::Values(DecoderCase{"csi",
                                                     "\xC2\x9B"
                                                     "D",
                                                     {kLeft}},
                                         DecoderCase{"csi_with_parameters",
                                                     "\xC2\x9B"
                                                     "1;5D",
                                                     {with(kLeft, kCtrl)}},
                                         DecoderCase{"ss3", "\xC2\x8FP", {kF1}},
                                         DecoderCase{"osc",
                                                     "\xC2\x9D"
                                                     "11;rgb:0/0/0\xC2\x9C"
                                                     "a",
                                                     {kLetterA}},
                                         DecoderCase{"dcs",
                                                     "\xC2\x90"
                                                     "1$r0m\xC2\x9C"
                                                     "a",
                                                     {kLetterA}},
                                         DecoderCase{"apc",
                                                     "\xC2\x9FGi=1;OK\xC2\x9C"
                                                     "a",
                                                     {kLetterA}},
                                         DecoderCase{"pm",
                                                     "\xC2\x9Eprivate\xC2\x9C"
                                                     "a",
                                                     {kLetterA}},
                                         DecoderCase{"sos",
                                                     "\xC2\x98start\xC2\x9C"
                                                     "a",
                                                     {kLetterA}},
                                         DecoderCase{"osc_ended_by_bel",
                                                     "\xC2\x9D"
                                                     "2;x\x07"
                                                     "a",
                                                     {kLetterA}},
                                         DecoderCase{"st_alone_and_others_are_nothing",
                                                     "\xC2\x9C\xC2\x85\xC2\x84"
                                                     "a",
                                                     {kLetterA}},
                                         DecoderCase{"bare_csi",
                                                     "\x9B"
                                                     "D\x9B"
                                                     "1;5D",
                                                     {kLeft, with(kLeft, kCtrl)}},
                                         DecoderCase{"bare_ss3", "\x8FP", {kF1}},
                                         DecoderCase{"bare_strings",
                                                     "\x9D"
                                                     "11;rgb:0/0/0\x9C\x90"
                                                     "1$r0m\x9C\x9FGi=1\x9C\x9Ex\x9C\x98y\x9C"
                                                     "a",
                                                     {kLetterA}},
                                         DecoderCase{"bare_others_are_nothing",
                                                     "\x80\x85\x9A"
                                                     "a",
                                                     {kLetterA}}),
                         nameOfCase);

// In a single-byte encoding that keeps C1 at 0x80 to 0x9F (ISO-8859-5) the bare bytes are C1;
// where letters are there (KOI8-R, CP1251, CP866) they stay letters.
TEST(KeyDecoderEncodings, BareC1BytesWhereTheEncodingKeepsThem) {
  EXPECT_EQ(describeEvents(decode({"\x9B"
                                   "D\x9D"
                                   "2;x\x9C"
                                   "a"},
                                  false, KeyDecoder::LineEnds::Terminal, "ISO-8859-5")),
            describe({kLeft, kLetterA}));
  EXPECT_EQ(describeEvents(decode({"\x9B"
                                   "D"},
                                  false, KeyDecoder::LineEnds::Terminal, "CP1251")),
            describe({typedKey(U'\u203A'), typedKey(U'D')}));
  EXPECT_EQ(describeEvents(decode({"\x9B"
                                   "D"},
                                  false, KeyDecoder::LineEnds::Terminal, "KOI8-R")),
            describe({typedKey(U'\u2321'), typedKey(U'D')}));
  EXPECT_EQ(describeEvents(decode({"\x9B"
                                   "D"},
                                  false, KeyDecoder::LineEnds::Terminal, "CP866")),
            describe({typedKey(U'\u042B'), typedKey(U'D')}));
}

// CAN and SUB abort a sequence as they abort a string: nothing of it is a key, and what follows
// is read afresh.
INSTANTIATE_TEST_SUITE_P(AbortedSequences, KeyDecoderTable,
                         testing::Values(DecoderCase{"can_in_csi_parameters",
                                                     "\x1b[1;\x18"
                                                     "D",
                                                     {typedKey(U'D')}},
                                         DecoderCase{"can_after_csi",
                                                     "\x1b[\x18"
                                                     "D",
                                                     {typedKey(U'D')}},
                                         DecoderCase{"sub_after_csi",
                                                     "\x1b[\x1a"
                                                     "D",
                                                     {typedKey(U'D')}},
                                         DecoderCase{"can_in_ss3",
                                                     "\x1bO\x18"
                                                     "D",
                                                     {typedKey(U'D')}},
                                         DecoderCase{"sub_in_ss3",
                                                     "\x1bO5\x1a"
                                                     "D",
                                                     {typedKey(U'D')}},
                                         DecoderCase{"can_in_linux_console_key",
                                                     "\x1b[[\x18"
                                                     "A",
                                                     {typedKey(U'A')}},
                                         DecoderCase{"sub_in_8bit_csi",
                                                     "\xC2\x9B"
                                                     "1\x1a"
                                                     "D",
                                                     {typedKey(U'D')}}),
                         nameOfCase);

// The forms a peer decoder's suite (libtermkey's) checks, with the meaning each has here, read
// whole and split at every byte. Where this decoder reads a form unlike some others, the line
// beside it says why.
const DecoderCase kPeerForms[] = {
    // UTF-8: truncated leads before a key, overlong forms and surrogates are nothing, and the
    // byte after an invalid one is kept.
    {"truncated_two_byte_lead",
     "\xC3"
     "a",
     {kLetterA}},
    {"truncated_three_byte_lead",
     "\xE2\x82"
     "a",
     {kLetterA}},
    {"truncated_lead_before_enter", "\xD0\r", {kEnter}},
    {"truncated_lead_before_esc_key",
     "\xD0\x1b"
     "a",
     {with(kLetterA, kAlt)}},
    {"overlong_slash",
     "\xC0\xAF"
     "a",
     {kLetterA}},
    {"overlong_three_bytes",
     "\xE0\x80\xAF"
     "a",
     {kLetterA}},
    {"overlong_four_bytes",
     "\xF0\x80\x80\xAF"
     "a",
     {kLetterA}},
    {"surrogate",
     "\xED\xA0\x80"
     "a",
     {kLetterA}},
    {"beyond_unicode",
     "\xF4\x90\x80\x80"
     "a",
     {kLetterA}},
    {"lone_continuation",
     "\xBF"
     "a",
     {kLetterA}},
    {"two_byte_then_three", "\xD0\xB4\xE2\x82\xAC", {typedKey(U'д'), typedKey(U'€')}},
    {"four_bytes",
     "\xF0\x9F\x98\x80"
     "a",
     {{0, 0, 0, 0}, kLetterA}},
    // C0 controls are the Ctrl keys of their letters.
    {"ctrl_a_b_z",
     "\x01\x02\x1a",
     {{'A', 0x1E, 1, kCtrl}, {'B', 0x30, 2, kCtrl}, {'Z', 0x2C, 26, kCtrl}}},
    {"ctrl_backslash_and_underscore",
     "\x1c\x1f",
     {{0xDC, 0x2B, 28, kCtrl}, {0xBD, 0x0C, 31, kCtrl | kShift}}},
    // CSI with xterm's modifiers 2 to 8.
    {"modifiers_2_to_8",
     "\x1b[1;2A\x1b[1;3A\x1b[1;4A\x1b[1;5A\x1b[1;6A\x1b[1;7A\x1b[1;8A",
     {with(kUp, kShift), with(kUp, kAlt), with(kUp, kShift | kAlt), with(kUp, kCtrl),
      with(kUp, kCtrl | kShift), with(kUp, kCtrl | kAlt), with(kUp, kCtrl | kAlt | kShift)}},
    // The "~" numbers. 1 and 4 are Home and End, as the Linux console, tmux and screen send them
    // (not Find and Select).
    {"tilde_numbers",
     "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
     {kHome, kInsert, kDeleteKey, kEnd, kPageUp, kPageDown}},
    {"tilde_with_modifier", "\x1b[5;3~\x1b[24;2~", {with(kPageUp, kAlt), {0x7B, 0x58, 0, kShift}}},
    // The SS3 keypad.
    {"ss3_keypad",
     "\x1bOp\x1bOy\x1bOk\x1bOM",
     {{0x60, 0x52, '0', 0}, {0x69, 0x49, '9', 0}, {0x6B, 0x4E, '+', 0}, with(kEnter, kEnhanced)}},
    {"ss3_function_keys_with_modifier",
     "\x1bO2P\x1bO5S",
     {with(kF1, kShift), {0x73, 0x3E, 0, kCtrl}}},
    // Strings, ended by ST or BEL.
    {"dcs_st",
     "\x1bP1$r0m\x1b\\"
     "a",
     {kLetterA}},
    {"osc_bel",
     "\x1b]10;rgb:0/0/0\x07"
     "a",
     {kLetterA}},
    {"osc_st",
     "\x1b]11;rgb:0/0/0\x1b\\"
     "a",
     {kLetterA}},
    // Mouse reports are no keys.
    {"mouse_x10",
     "\x1b[M !!"
     "a",
     {kLetterA}},
    {"mouse_rxvt",
     "\x1b[0;20;20M"
     "a",
     {kLetterA}},
    {"mouse_sgr_press_and_release",
     "\x1b[<0;30;30M\x1b[<0;30;30m"
     "a",
     {kLetterA}},
    // Reports and unknown sequences are no keys. "Esc [ 12 ; 40 R" is a cursor position report,
    // not Ctrl+Alt+Shift+F3 (that comes as "Esc [ 1 ; 8 R"); "Esc [ 5 A" is a cursor movement.
    {"position_report",
     "\x1b[12;40R"
     "a",
     {kLetterA}},
    {"private_position_report",
     "\x1b[?15;7R"
     "a",
     {kLetterA}},
    {"mode_report",
     "\x1b[?1;2$y"
     "a",
     {kLetterA}},
    {"unknown_csi",
     "\x1b[5;25v\x1b[?w"
     "a",
     {kLetterA}},
    {"cursor_movement",
     "\x1b[5A"
     "a",
     {kLetterA}},
};

TEST(KeyDecoderPeerForms, MeanTheSameWholeAndSplit) {
  for (const DecoderCase& c : kPeerForms) {
    const std::string expected = describe(c.keys);
    EXPECT_EQ(describeEvents(decode({c.bytes})), expected) << c.name;
    for (size_t at = 1; at < c.bytes.size(); ++at) {
      EXPECT_EQ(describeEvents(decode({c.bytes.substr(0, at), c.bytes.substr(at)})), expected)
          << c.name << " split at " << at;
    }
  }
}

// A string or a sequence between the bytes of a character (a multiplexer or a slow link may put
// one there) leaves the character whole.
INSTANTIATE_TEST_SUITE_P(
    InsideACharacter, KeyDecoderTable,
    testing::Values(
        DecoderCase{"osc_inside_e_acute", "\xC3\x1b]11;rgb:0/0/0\x1b\\\xA9", {typedKey(U'é')}},
        DecoderCase{"dcs_inside_zhe", "\xD0\x1bP1$r0m\x1b\\\xB6", {typedKey(U'ж')}},
        DecoderCase{
            "dcs_after_the_first_byte_of_euro", "\xE2\x1bP>|x\x1b\\\x82\xAC", {typedKey(U'€')}},
        DecoderCase{
            "dcs_after_the_second_byte_of_euro", "\xE2\x82\x1bP>|x\x07\xAC", {typedKey(U'€')}},
        DecoderCase{"a_key_inside_zhe", "\xD0\x1b[D\xB6", {kLeft, typedKey(U'ж')}},
        DecoderCase{"a_character_left_unfinished", "\xD0\x1b[Db", {kLeft, typedKey(U'b')}}),
    nameOfCase);

// kitty's `u` form: the key and the text it types, space and punctuation included.
INSTANTIATE_TEST_SUITE_P(
    KittyText, KeyDecoderTable,
    testing::Values(
        DecoderCase{"space", "\x1b[32;;32u", {{0x20, 0x39, ' ', 0}}},
        DecoderCase{"shift_space", "\x1b[32;2;32u", {{0x20, 0x39, ' ', kShift}}},
        DecoderCase{"shifted_digit", "\x1b[52:36;2;36u", {{'4', 0x05, '$', kShift}}},
        DecoderCase{"without_text", "\x1b[97u", {kLetterA}},
        DecoderCase{"cyrillic_text", "\x1b[1092::97;;1092u", {{'A', 0x1E, 0xF4, 0}}},
        DecoderCase{"control_in_text_is_no_text", "\x1b[97;;13u", {kLetterA}},
        DecoderCase{"text_of_no_key", "\x1b[0;1;97:98u", {kLetterA, typedKey(U'b')}},
        DecoderCase{"text_of_no_key_with_a_space",
                    "\x1b[0;;104:32:105u",
                    {typedKey(U'h'), typedKey(U' '), typedKey(U'i')}},
        DecoderCase{"text_of_no_key_released", "\x1b[0;1:3;97u", {}},
        DecoderCase{"text_with_a_space_inside",
                    "\x1b[97;;97:32:98u",
                    {kLetterA, typedKey(U' '), typedKey(U'b')}},
        DecoderCase{"an_esc_before_is_alt", "\x1b\x1b[97u", {with(kLetterA, kAlt)}},
        DecoderCase{"an_esc_before_a_key_with_text", "\x1b\x1b[97;;97u", {with(kLetterA, kAlt)}},
        DecoderCase{"a_fourth_field_is_read_past", "\x1b[97;1;97;1u", {kLetterA}},
        DecoderCase{"five_fields_are_no_key", "\x1b[97;1;97;1;1u", {}}),
    nameOfCase);

// A long text field is typed as far as it is kept, far beyond a line's 254 characters: 17
// characters whole, 300 whole, and of 1,000 the first ControlSequence::kMaxNumbers - 2.
TEST(KeyDecoderKittyText, ALongTextFieldIsTyped) {
  for (const size_t count : {17u, 300u, 1000u}) {
    std::string bytes = "\x1b[0;1;";
    std::vector<Key> expected;
    for (size_t i = 0; i < count; ++i) {
      const char32_t character = U'a' + static_cast<char32_t>(i % 26);
      if (i > 0) bytes += ':';
      bytes += std::to_string(character);
      if (i < ControlSequence::kMaxNumbers - 2) expected.push_back(typedKey(character));
    }
    EXPECT_EQ(describeEvents(decode({bytes + "u" + "a"})), describe([&] {
                expected.push_back(kLetterA);
                return expected;
              }()))
        << count << " characters";
  }
}

// KOI8-R and Windows-1251 have this letter's two cases the other way round: 0xE4 is the capital in
// KOI8-R and the small letter in 1251, and 0xC4 the reverse. A byte passed on unconverted would
// therefore show as the wrong case. The third, 0xB3, becomes 0xA8.
TEST(KeyDecoderEncodings, Koi8rCharactersBecomeTheir1251Bytes) {
  TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER("KOI8-R");
  EXPECT_EQ(
      describeEvents(decode({"\xE4\xC4\xB3"}, false, KeyDecoder::LineEnds::Terminal, "KOI8-R")),
      describe({{'L', 0x26, 0xC4, kShift}, {'L', 0x26, 0xE4, 0}, {0xC0, 0x29, 0xA8, kShift}}));
}

}  // namespace
