#include "key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "key_events.h"
#include "system_converter.h"

namespace {

constexpr uint32_t kShift = ControlKey::kShift;
constexpr uint32_t kCtrl = ControlKey::kLeftCtrl;
constexpr uint32_t kAlt = ControlKey::kLeftAlt;
constexpr uint32_t kEnhanced = ControlKey::kEnhancedKey;

// The keys as a Windows console reports them: virtual key, scan code, character byte in
// Windows-1251, modifier flags.
constexpr Key kEnter{0x0D, 0x1C, 13, 0};
constexpr Key kEsc{0x1B, 0x01, 27, 0};
constexpr Key kBackspace{0x08, 0x0E, 8, 0};
constexpr Key kTab{0x09, 0x0F, 9, 0};
constexpr Key kUp{0x26, 0x48, 0, kEnhanced};
constexpr Key kDown{0x28, 0x50, 0, kEnhanced};
constexpr Key kRight{0x27, 0x4D, 0, kEnhanced};
constexpr Key kLeft{0x25, 0x4B, 0, kEnhanced};
constexpr Key kHome{0x24, 0x47, 0, kEnhanced};
constexpr Key kEnd{0x23, 0x4F, 0, kEnhanced};
constexpr Key kInsert{0x2D, 0x52, 0, kEnhanced};
constexpr Key kDelete{0x2E, 0x53, 0, kEnhanced};
constexpr Key kPageUp{0x21, 0x49, 0, kEnhanced};
constexpr Key kPageDown{0x22, 0x51, 0, kEnhanced};
constexpr Key kF1{0x70, 0x3B, 0, 0};
constexpr Key kLetterA{'A', 0x1E, 'a', 0};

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
    decoder.feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), keys);
  }
  if (expire) decoder.expire(keys);
  return keys.events;
}

struct DecoderCase {
  const char* name;
  std::string bytes;
  std::vector<Key> keys;
};

void PrintTo(const DecoderCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyDecoderTable : public testing::TestWithParam<DecoderCase> {};

TEST_P(KeyDecoderTable, GivesTheKeysOfTheBytes) {
  const DecoderCase& c = GetParam();
  const std::vector<KeyEvent> keys = decode({c.bytes});
  EXPECT_EQ(describeEvents(keys), describe(c.keys)) << c.name;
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
        DecoderCase{"several_in_one_read", "ab\r", {kLetterA, {'B', 0x30, 'b', 0}, kEnter}}));

INSTANTIATE_TEST_SUITE_P(
    ControlBytes, KeyDecoderTable,
    testing::Values(DecoderCase{"carriage_return_is_enter", "\r", {kEnter}},
                    DecoderCase{"line_feed_is_ctrl_enter", "\n", {{0x0D, 0x1C, 10, kCtrl}}},
                    DecoderCase{"delete_is_backspace", "\x7F", {kBackspace}},
                    DecoderCase{"ctrl_h_is_backspace", "\x08", {kBackspace}},
                    DecoderCase{"tab", "\t", {kTab}},
                    DecoderCase{"ctrl_c", "\x03", {{'C', 0x2E, 3, kCtrl}}},
                    DecoderCase{"ctrl_s", "\x13", {{'S', 0x1F, 19, kCtrl}}},
                    DecoderCase{"ctrl_y", "\x19", {{'Y', 0x15, 25, kCtrl}}},
                    DecoderCase{"ctrl_z", "\x1A", {{'Z', 0x2C, 26, kCtrl}}},
                    DecoderCase{"ctrl_a", "\x01", {{'A', 0x1E, 1, kCtrl}}},
                    DecoderCase{"ctrl_space", std::string(1, '\0'), {{0x20, 0x39, 0, kCtrl}}},
                    DecoderCase{"ctrl_close_bracket", "\x1D", {{0xDD, 0x1B, 29, kCtrl}}}));

INSTANTIATE_TEST_SUITE_P(
    CursorKeys, KeyDecoderTable,
    testing::Values(
        DecoderCase{"csi_arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
        DecoderCase{"ss3_arrows", "\x1bOA\x1bOD", {kUp, kLeft}},
        DecoderCase{"csi_home_end", "\x1b[H\x1b[F", {kHome, kEnd}},
        DecoderCase{"ss3_home_end", "\x1bOH\x1bOF", {kHome, kEnd}},
        DecoderCase{"vt220_home_end", "\x1b[1~\x1b[4~", {kHome, kEnd}},
        DecoderCase{"rxvt_home_end", "\x1b[7~\x1b[8~", {kHome, kEnd}},
        DecoderCase{"insert_delete", "\x1b[2~\x1b[3~", {kInsert, kDelete}},
        DecoderCase{"page_up_down", "\x1b[5~\x1b[6~", {kPageUp, kPageDown}},
        DecoderCase{"keypad_5", "\x1b[E", {{0x0C, 0x4C, 0, 0}}}));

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
                        "linux_console_f1_f5", "\x1b[[A\x1b[[E", {kF1, {0x74, 0x3F, 0, 0}}}));

INSTANTIATE_TEST_SUITE_P(
    Modifiers, KeyDecoderTable,
    testing::Values(DecoderCase{"shift_left", "\x1b[1;2D", {with(kLeft, kShift)}},
                    DecoderCase{"alt_up", "\x1b[1;3A", {with(kUp, kAlt)}},
                    DecoderCase{"ctrl_home", "\x1b[1;5H", {with(kHome, kCtrl)}},
                    DecoderCase{"ctrl_shift_right", "\x1b[1;6C", {with(kRight, kCtrl | kShift)}},
                    DecoderCase{"ctrl_alt_end", "\x1b[1;7F", {with(kEnd, kCtrl | kAlt)}},
                    DecoderCase{"meta_is_alt", "\x1b[1;9D", {with(kLeft, kAlt)}},
                    DecoderCase{"ctrl_delete", "\x1b[3;5~", {with(kDelete, kCtrl)}},
                    DecoderCase{"shift_f1", "\x1b[1;2P", {with(kF1, kShift)}},
                    DecoderCase{"ss3_with_modifier", "\x1bO5D", {with(kLeft, kCtrl)}},
                    DecoderCase{
                        "rxvt_shift_ctrl",
                        "\x1b[2$\x1b[7^\x1b[3@",
                        {with(kInsert, kShift), with(kHome, kCtrl), with(kDelete, kCtrl | kShift)}},
                    DecoderCase{"shift_tab", "\x1b[Z", {with(kTab, kShift)}}));

INSTANTIATE_TEST_SUITE_P(
    AltPrefix, KeyDecoderTable,
    testing::Values(DecoderCase{"alt_letter",
                                "\x1b"
                                "a",
                                {with(kLetterA, kAlt)}},
                    DecoderCase{"alt_cyrillic", "\x1b\xD0\xB4", {{'L', 0x26, 0xE4, kAlt}}},
                    DecoderCase{"alt_backspace", "\x1b\x7F", {with(kBackspace, kAlt)}},
                    DecoderCase{"alt_enter", "\x1b\r", {with(kEnter, kAlt)}},
                    DecoderCase{"alt_sequence", "\x1b\x1b[A", {with(kUp, kAlt)}},
                    DecoderCase{"esc_then_alt_letter",
                                "\x1b\x1b"
                                "a",
                                {kEsc, with(kLetterA, kAlt)}},
                    DecoderCase{"alt_only_on_the_next_key",
                                "\x1b"
                                "aa",
                                {with(kLetterA, kAlt), kLetterA}}));

INSTANTIATE_TEST_SUITE_P(
    ApplicationKeypad, KeyDecoderTable,
    testing::Values(
        DecoderCase{"enter", "\x1bOM", {with(kEnter, kEnhanced)}},
        DecoderCase{"divide", "\x1bOo", {{0x6F, 0x35, '/', kEnhanced}}},
        DecoderCase{"digits", "\x1bOp\x1bOw", {{0x60, 0x52, '0', 0}, {0x67, 0x47, '7', 0}}},
        DecoderCase{"operators", "\x1bOj\x1bOm", {{0x6A, 0x37, '*', 0}, {0x6D, 0x4A, '-', 0}}}));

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
        DecoderCase{"broken", "\x1b[9=2u\x1b[>1u\x1b[97;2:3:4:5;1:2:3", {}}));

// Once kitty reports releases the decoder knows which keys are down, in either of kitty's forms.
TEST(KeyDecoder, KnowsTheKeysHeldWhereReleasesAreReported) {
  TerminalEncoding encoding("UTF-8");
  KeyDecoder decoder(encoding, KeyDecoder::LineEnds::Terminal);
  KeyEvents keys;
  const auto feed = [&](const std::string& bytes) {
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
  };
  feed("\x1b[13u");
  EXPECT_FALSE(decoder.keysHeld()) << "a press before the answer stands for down and up";
  feed("\x1b[?31u\x1b[13u");
  EXPECT_TRUE(decoder.keysHeld());
  feed("\x1b[13;1:2u\x1b[D\x1b[13;1:3u");
  EXPECT_TRUE(decoder.keysHeld());
  feed("\x1b[1;1:3D");
  EXPECT_FALSE(decoder.keysHeld());
  feed("\x1b[2;5~\x1b[57443;3:3u");
  EXPECT_TRUE(decoder.keysHeld());
  feed("\x1b[2;1:3~");
  EXPECT_FALSE(decoder.keysHeld());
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
                    {kLetterA}}));

// A sequence split over reads is the same key.
TEST(KeyDecoderSplitReads, GiveTheSameKeys) {
  EXPECT_EQ(describeEvents(decode({"\x1b", "[A"})), describe({kUp}));
  EXPECT_EQ(describeEvents(decode({"\x1b[", "1;5", "H"})), describe({with(kHome, kCtrl)}));
  EXPECT_EQ(describeEvents(decode({"\x1bO", "P"})), describe({kF1}));
  EXPECT_EQ(describeEvents(decode({"\x1b", "\x1b", "[", "D"})), describe({with(kLeft, kAlt)}));
  EXPECT_EQ(describeEvents(decode({"\x1b", "a"})), describe({with(kLetterA, kAlt)}));
  EXPECT_EQ(describeEvents(decode({"\xD0", "\x94"})), describe({{'L', 0x26, 0xC4, kShift}}));
  EXPECT_EQ(describeEvents(decode({"\x1b[2", "0", "0~", "x"})), describe({{'X', 0x2D, 'x', 0}}));
  EXPECT_EQ(describeEvents(decode({"\x1b[M", " ", "!!", "a"})), describe({kLetterA}));
}

// When nothing more comes in time, what waits is decided.
TEST(KeyDecoderExpiry, DecidesWhatWaits) {
  EXPECT_EQ(describeEvents(decode({"\x1b"}, true)), describe({kEsc}));
  EXPECT_EQ(describeEvents(decode({"\x1b\x1b"}, true)), describe({kEsc, kEsc}));
  EXPECT_EQ(describeEvents(decode({"\x1b["}, true)), describe({{0xDB, 0x1A, '[', kAlt}}));
  EXPECT_EQ(describeEvents(decode({"\x1bO"}, true)), describe({{'O', 0x18, 'O', kShift | kAlt}}));
  EXPECT_EQ(describeEvents(decode({"\x1b\x1b["}, true)), describe({kEsc, {0xDB, 0x1A, '[', kAlt}}));
  EXPECT_EQ(describeEvents(decode({"\x1b[1;"}, true)), describe({}));
  EXPECT_EQ(describeEvents(decode({"\x1b[M "}, true)), describe({}));
  EXPECT_EQ(describeEvents(decode({"a"}, true)), describe({kLetterA}));
}

TEST(KeyDecoderExpiry, SaysWhenSomethingWaitsAndStartsAfreshAfterwards) {
  TerminalEncoding encoding("UTF-8");
  KeyDecoder decoder(encoding, KeyDecoder::LineEnds::Terminal);
  KeyEvents keys;
  EXPECT_FALSE(decoder.awaitsSequence());
  decoder.feed(reinterpret_cast<const uint8_t*>("\x1b[1;"), 4, keys);
  EXPECT_TRUE(decoder.awaitsSequence());
  decoder.expire(keys);
  EXPECT_FALSE(decoder.awaitsSequence());
  decoder.feed(reinterpret_cast<const uint8_t*>("a"), 1, keys);
  EXPECT_EQ(describeEvents(keys.events), describe({kLetterA}));
  // A partly read character is no sequence: nothing to wait for.
  keys.events.clear();
  decoder.feed(reinterpret_cast<const uint8_t*>("\xD0"), 1, keys);
  EXPECT_FALSE(decoder.awaitsSequence());
}

TEST(KeyDecoderStream, LineEndsAreEnterAndCrLfIsOne) {
  using LineEnds = KeyDecoder::LineEnds;
  EXPECT_EQ(describeEvents(decode({"\r\n"}, false, LineEnds::Stream)), describe({kEnter}));
  EXPECT_EQ(describeEvents(decode({"\r", "\n"}, false, LineEnds::Stream)), describe({kEnter}));
  EXPECT_EQ(describeEvents(decode({"\n"}, false, LineEnds::Stream)), describe({kEnter}));
  EXPECT_EQ(describeEvents(decode({"\n\r"}, false, LineEnds::Stream)), describe({kEnter, kEnter}));
  EXPECT_EQ(describeEvents(decode({"\r\r\n"}, false, LineEnds::Stream)),
            describe({kEnter, kEnter}));
  EXPECT_EQ(describeEvents(decode({"a\r", "a\n"}, false, LineEnds::Stream)),
            describe({kLetterA, kEnter, kLetterA, kEnter}));
}

TEST(KeyDecoderStream, FinishDecidesWhatWaitsAndDropsAPartCharacter) {
  TerminalEncoding encoding("UTF-8");
  KeyDecoder decoder(encoding, KeyDecoder::LineEnds::Stream);
  KeyEvents keys;
  decoder.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1, keys);
  decoder.finish(keys);
  EXPECT_EQ(describeEvents(keys.events), describe({kEsc}));
  keys.events.clear();
  decoder.feed(reinterpret_cast<const uint8_t*>("\xD0"), 1, keys);
  decoder.finish(keys);
  decoder.feed(reinterpret_cast<const uint8_t*>("\x94"
                                                "a"),
               2, keys);
  EXPECT_EQ(describeEvents(keys.events), describe({kLetterA}));
}

TEST(KeyDecoderEncodings, Koi8rCharactersBecomeTheir1251Bytes) {
  TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER("KOI8-R");
  EXPECT_EQ(
      describeEvents(decode({"\xE4\xC4\xB3"}, false, KeyDecoder::LineEnds::Terminal, "KOI8-R")),
      describe({{'L', 0x26, 0xC4, kShift}, {'L', 0x26, 0xE4, 0}, {0xC0, 0x29, 0xA8, kShift}}));
}

}  // namespace
