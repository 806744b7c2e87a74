// The keys of real terminals, as recorded by tests/posix/record_keys.sh (fixtures/*_keys.txt),
// and the key presses the decoder makes of them. The lines are decoded in order by one decoder,
// as the terminal sent them, each followed by the wait after which a lone Esc is the Esc key.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "input/key_decoder.h"
#include "posix/key_events.h"

namespace {

using Motion = KeyMotion;

// The lock state, kept apart from the enhanced flag: a keypad digit typed with Num Lock on carries
// kNum in its state, while kEnh belongs to the key itself and is already part of constants such as
// kHome.
constexpr uint32_t kNum = ControlKey::kNumLock;
constexpr uint32_t kEnh = kEnhanced;

// Replaces the whole state instead of adding to it, so an enhanced key has to name its flag again:
// with(kHome, kEnh | kCtrl), as with(kHome, kCtrl) would lose kEnhanced. The key is taken by
// value, so the shared constants stay as they are.
Key with(Key key, uint32_t state, Motion motion = Motion::Stroke) {
  key.modifiers = state;
  key.motion = motion;
  return key;
}
// Adds `state` to the flags the key already has, unlike with(): down(kHome, kCtrl) gives kEnhanced
// | kCtrl.
Key down(Key key, uint32_t state = 0) {
  return with(key, key.modifiers | state, Motion::Down);
}
// Keeps the key's own flags and character too. That is why "ctrl_return" presses kCtrlEnter but
// releases kEnter: up(kCtrlEnter) would still carry kCtrl and character 10 after Ctrl has come up.
Key up(Key key, uint32_t state = 0) {
  return with(key, key.modifiers | state, Motion::Up);
}

// The keys as a Windows console reports them: virtual key, scan code, character, flags.
constexpr Key kCtrlEnter{0x0D, 0x1C, 10, kCtrl};
// Differs from kEnter by the enhanced flag alone; virtual key, scan code and character are the
// same.
constexpr Key kKeypadEnter{0x0D, 0x1C, 13, kEnh};
constexpr Key kF5{0x74, 0x3F, 0, 0};
// The keypad without Num Lock: the cursor keys' virtual keys, not enhanced; keypad 5 is Clear.
constexpr Key kKeypadHome{0x24, 0x47, 0, 0};
// Same virtual key and scan code as kLeft, so a missing or extra enhanced flag is all that tells
// the two apart in a failure.
constexpr Key kKeypadLeft{0x25, 0x4B, 0, 0};
constexpr Key kKeypadRight{0x27, 0x4D, 0, 0};
constexpr Key kKeypadEnd{0x23, 0x4F, 0, 0};
constexpr Key kKeypadClear{0x0C, 0x4C, 0, 0};
// With Num Lock.
constexpr Key kKeypad1{0x61, 0x4F, '1', 0};
// A digit's virtual key is 0x60 plus the digit, and its scan code is that of the same physical key
// without Num Lock: 0x51 here, as for kPageDown.
constexpr Key kKeypad3{0x63, 0x51, '3', 0};
constexpr Key kKeypad4{0x64, 0x4B, '4', 0};
constexpr Key kKeypad5{0x65, 0x4C, '5', 0};
constexpr Key kKeypad6{0x66, 0x4D, '6', 0};
constexpr Key kKeypad7{0x67, 0x47, '7', 0};
constexpr Key kKeypadDecimal{0x6E, 0x53, '.', 0};
// Shares scan code 0x35 with the main slash key, which the xterm table expects as virtual key 0xBF
// with no flags.
constexpr Key kKeypadDivide{0x6F, 0x35, '/', kEnh};
constexpr Key kKeypadMultiply{0x6A, 0x37, '*', 0};
constexpr Key kKeypadSubtract{0x6D, 0x4A, '-', 0};
constexpr Key kKeypadAdd{0x6B, 0x4E, '+', 0};
// The modifier and lock keys, which only kitty reports.
constexpr Key kShiftKey{0x10, 0x2A, 0, 0};
constexpr Key kCtrlKey{0x11, 0x1D, 0, 0};
constexpr Key kAltKey{0x12, 0x38, 0, 0};
// The enhanced flag is part of this key, so down(kNumLockKey) expects kEnh even with no other
// state given.
constexpr Key kNumLockKey{0x90, 0x45, 0, kEnh};

// A key held with a modifier in kitty: the modifier goes down, the key goes down with it, the
// modifier comes up, then the key (xdotool's order).
std::vector<Key> heldWith(Key modifierKey, uint32_t flag, Key key, uint32_t locks = 0) {
  // The modifier's own release no longer carries its flag, nor does the key's release after it.
  // For Ctrl+Home the states are kCtrl, kEnhanced | kCtrl, 0, kEnhanced. The character is the same
  // in press and release, so keys whose character changes with the modifier are spelled out in the
  // table: Shift+a goes down as 'A' and comes up as 'a'.
  return {down(modifierKey, flag | locks), down(key, flag | locks), up(modifierKey, locks),
          up(key, locks)};
}
std::vector<Key> tapped(Key key, uint32_t state = 0) {
  // Makes the same two events as a single Stroke once eventsOf has expanded it, but lets both
  // halves carry an added state such as kNum.
  return {down(key, state), up(key, state)};
}

using Expected = std::map<std::string, std::vector<Key>>;

// Typed with Alt held on the keypad: Alt down, each key down and up, Alt up; kitty reports the
// Num Lock presses xdotool makes around the digits too.
std::vector<Key> altWithKeypadDigits(Key first, Key second) {
  // The lock state changes midway: kNum is missing from the first digit's release and the second
  // Num Lock press, and is back with the second digit. Alt's release keeps kNum only, its own flag
  // being gone.
  return {down(kAltKey, kAlt | kNum),
          down(kNumLockKey, kAlt | kNum),
          down(first, kAlt | kNum),
          up(kNumLockKey, kAlt | kNum),
          up(first, kAlt),
          down(kNumLockKey, kAlt),
          down(second, kAlt | kNum),
          up(kNumLockKey, kAlt | kNum),
          up(second, kAlt | kNum),
          up(kAltKey, kNum)};
}

// Looked up by recording name; the order of decoding comes from the fixture file, not from this
// map. An empty list, as for "query_answer", demands that the bytes yield no event at all. A name
// entered twice keeps its first entry only.
const Expected kKitty = {
    {"query_answer", {}},
    {"a", tapped(kLetterA)},
    {"shift_a",
     {down(kShiftKey, kShift), down({'A', 0x1E, 'A', kShift}), up(kShiftKey), up(kLetterA)}},
    {"ctrl_a", {down(kCtrlKey, kCtrl), down({'A', 0x1E, 1, kCtrl}), up(kCtrlKey), up(kLetterA)}},
    {"ctrl_c",
     {down(kCtrlKey, kCtrl), down({'C', 0x2E, 3, kCtrl}), up(kCtrlKey), up({'C', 0x2E, 'c', 0})}},
    {"ctrl_m",
     {down(kCtrlKey, kCtrl), down({'M', 0x32, 13, kCtrl}), up(kCtrlKey), up({'M', 0x32, 'm', 0})}},
    {"ctrl_h",
     {down(kCtrlKey, kCtrl), down({'H', 0x23, 8, kCtrl}), up(kCtrlKey), up({'H', 0x23, 'h', 0})}},
    {"ctrl_backslash",
     {down(kCtrlKey, kCtrl), down({0xDC, 0x2B, 28, kCtrl}), up(kCtrlKey),
      up({0xDC, 0x2B, '\\', 0})}},
    {"alt_a", heldWith(kAltKey, kAlt, kLetterA)},
    {"cyrillic_ef", tapped({'A', 0x1E, 0xF4, 0})},
    {"return", tapped(kEnter)},
    {"shift_return", {down(kShiftKey, kShift), down(kEnter, kShift), up(kShiftKey), up(kEnter)}},
    {"ctrl_return", {down(kCtrlKey, kCtrl), down(kCtrlEnter), up(kCtrlKey), up(kEnter)}},
    {"keypad_enter", tapped(kKeypadEnter)},
    {"tab", tapped(kTabKey)},
    {"shift_tab", heldWith(kShiftKey, kShift, kTabKey)},
    {"backspace", tapped(kBackspaceKey)},
    {"escape", tapped(kEsc)},
    {"home", tapped(kHome)},
    {"left", tapped(kLeft)},
    {"right", tapped(kRight)},
    {"end", tapped(kEnd)},
    {"up", tapped(kUp)},
    {"insert", tapped(kInsert)},
    {"delete", tapped(kDeleteKey)},
    {"page_up", tapped(kPageUp)},
    {"ctrl_home", heldWith(kCtrlKey, kCtrl, kHome)},
    {"ctrl_left", heldWith(kCtrlKey, kCtrl, kLeft)},
    {"shift_home", heldWith(kShiftKey, kShift, kHome)},
    {"f1", tapped(kF1)},
    {"f5", tapped(kF5)},
    {"keypad_home", tapped(kKeypadHome)},
    {"keypad_left", tapped(kKeypadLeft)},
    {"keypad_right", tapped(kKeypadRight)},
    {"keypad_end", tapped(kKeypadEnd)},
    {"keypad_begin", tapped(kKeypadClear)},
    {"alt_keypad_right_begin",
     {down(kAltKey, kAlt), down(kKeypadRight, kAlt), up(kKeypadRight, kAlt),
      down(kKeypadClear, kAlt), up(kKeypadClear, kAlt), up(kAltKey)}},
    {"keypad_7",
     {down(kNumLockKey), down(kKeypad7, kNum), up(kNumLockKey, kNum), up(kKeypad7, kNum)}},
    {"keypad_4",
     {down(kNumLockKey, kNum), down(kKeypad4, kNum), up(kNumLockKey, kNum), up(kKeypad4)}},
    {"keypad_decimal",
     {down(kNumLockKey), down(kKeypadDecimal, kNum), up(kNumLockKey, kNum),
      up(kKeypadDecimal, kNum)}},
    {"keypad_divide", tapped(kKeypadDivide, kNum)},
    {"ctrl_keypad_divide", heldWith(kCtrlKey, kCtrl, kKeypadDivide, kNum)},
    {"shift_keypad_divide", heldWith(kShiftKey, kShift, kKeypadDivide, kNum)},
    {"keypad_multiply", tapped(kKeypadMultiply, kNum)},
    {"keypad_subtract", tapped(kKeypadSubtract, kNum)},
    {"keypad_add", tapped(kKeypadAdd, kNum)},
    {"alt_alone", {down(kAltKey, kAlt | kNum), up(kAltKey, kNum)}},
    {"alt_keypad_6_5", altWithKeypadDigits(kKeypad6, kKeypad5)},
    {"alt_keypad_1_3", altWithKeypadDigits(kKeypad1, kKeypad3)},
};

// xterm reports no releases and no modifier keys: every key is a press, and the keypad with
// Num Lock sends the digits of the main keys.
const Expected kXterm = {
    {"a", {kLetterA}},
    {"shift_a", {{'A', 0x1E, 'A', kShift}}},
    {"ctrl_a", {{'A', 0x1E, 1, kCtrl}}},
    {"ctrl_c", {{'C', 0x2E, 3, kCtrl}}},
    {"ctrl_m", {{'M', 0x32, 13, kCtrl}}},
    {"ctrl_h", {{'H', 0x23, 8, kCtrl}}},
    {"ctrl_backslash", {{0xDC, 0x2B, 28, kCtrl}}},
    {"alt_a", {{'A', 0x1E, 'a', kAlt}}},
    {"cyrillic_ef", {{'A', 0x1E, 0xF4, 0}}},
    {"return", {kEnter}},
    {"shift_return", {with(kEnter, kShift)}},
    {"ctrl_return", {kCtrlEnter}},
    {"keypad_enter", {kEnter}},
    {"tab", {kTabKey}},
    {"shift_tab", {with(kTabKey, kShift)}},
    {"backspace", {kBackspaceKey}},
    {"escape", {kEsc}},
    {"home", {kHome}},
    {"left", {kLeft}},
    {"right", {kRight}},
    {"end", {kEnd}},
    {"up", {kUp}},
    {"insert", {kInsert}},
    {"delete", {kDeleteKey}},
    {"page_up", {kPageUp}},
    {"ctrl_home", {with(kHome, kEnh | kCtrl)}},
    {"ctrl_left", {with(kLeft, kEnh | kCtrl)}},
    {"shift_home", {with(kHome, kEnh | kShift)}},
    {"f1", {kF1}},
    {"f5", {kF5}},
    {"keypad_home", {kHome}},
    {"keypad_left", {kLeft}},
    {"keypad_right", {kRight}},
    {"keypad_end", {kEnd}},
    {"keypad_begin", {kKeypadClear}},
    {"alt_keypad_right_begin", {with(kRight, kEnh | kAlt), with(kKeypadClear, kAlt)}},
    {"keypad_7", {{'7', 0x08, '7', 0}}},
    {"keypad_4", {{'4', 0x05, '4', 0}}},
    {"keypad_decimal", {{0xBE, 0x34, '.', 0}}},
    {"keypad_divide", {{0xBF, 0x35, '/', 0}}},
    {"ctrl_keypad_divide", {{0xBF, 0x35, '/', 0}}},
    {"shift_keypad_divide", {{0xBF, 0x35, '/', 0}}},
    {"keypad_multiply", {{'8', 0x09, '*', kShift}}},
    {"keypad_subtract", {{0xBD, 0x0C, '-', 0}}},
    {"keypad_add", {{0xBB, 0x0D, '+', kShift}}},
    {"alt_keypad_6_5", {{'6', 0x07, '6', 0}, {'5', 0x06, '5', 0}}},
    {"alt_keypad_1_3", {{'1', 0x02, '1', 0}, {'3', 0x04, '3', 0}}},
};

// "\x1b[A" and "\\" as in C.
std::string unescaped(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the x. "\x1b[A" is six characters: at i = 0 the digits "1b" give
    // byte 0x1B, and the rest is copied, three bytes in all. std::stoi throws if no hex digit
    // follows.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'x' && i + 3 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      // Skips x and both digits; the loop's own increment passes the last of them.
      i += 3;
    } else if (text[i] == '\\' && i + 1 < text.size()) {
      // Consumes the pair at once, so an escaped backslash followed by x41 stays a backslash and
      // the text x41.
      bytes += text[++i];
    } else {
      // A backslash at the very end of the text is also copied as it is.
      bytes += text[i];
    }
  }
  return bytes;
}

struct Recording {
  std::string name;
  // Raw bytes after unescaping; they may include zero bytes, so the string's size counts, not a
  // terminator.
  std::string bytes;
};

std::vector<Recording> recordings(const std::string& terminal) {
  // A file that cannot be opened gives no lines, which expectKeys then reports as a count that
  // differs.
  std::ifstream file(std::string(TABULATE_KEY_FIXTURES) + "/" + terminal + "_keys.txt");
  std::vector<Recording> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // Splits at the first tab. key_logger writes a tab byte as \x09, so the separator cannot be
    // confused with recorded input.
    lines.push_back({line.substr(0, tab), unescaped(line.substr(tab + 1))});
  }
  return lines;
}

void expectKeys(const std::string& terminal, const Expected& expected) {
  const std::vector<Recording> lines = recordings(terminal);
  // Catches an expectation that no recording uses, which the lookup in the loop would never
  // notice.
  ASSERT_EQ(lines.size(), expected.size()) << terminal << ": a key without its expectation";
  // The terminal's bytes are UTF-8, while the expected characters are Windows-1251: "cyrillic_ef"
  // must arrive as 0xF4.
  TerminalEncoding encoding("UTF-8");
  KeyDecoder decoder(encoding, KeyDecoder::LineEnds::Terminal);
  for (const Recording& recording : lines) {
    // A new sink for each recording, though the decoder carries on, so events are charged to the
    // right name.
    KeyEvents keys;
    feedBytes(decoder, reinterpret_cast<const uint8_t*>(recording.bytes.data()),
              recording.bytes.size(), keys);
    // Must come before the comparison: a lone Esc becomes an event only here.
    decoder.expire(keys);
    const auto keysOf = expected.find(recording.name);
    // Ends the function on an unknown name, before the iterator is dereferenced below.
    ASSERT_NE(keysOf, expected.end()) << terminal << ": no expectation for " << recording.name;
    // Compares text, so a failure prints readable lines; the press of kLetterA reads "{down vk 41,
    // scan 1E, char 97, state 000}".
    EXPECT_EQ(describeEvents(keys.events), describe(keysOf->second))
        << terminal << " " << recording.name;
  }
}

TEST(KeysOfRealTerminals, Kitty) {
  expectKeys("kitty", kKitty);
}

// Each listed key is a Stroke and so stands for two events. The table has no "query_answer" or
// "alt_alone", and the count check requires the same of the fixture file. Keypad keys are expected
// as the main keys that type the character: '*' is key '8' with Shift.
TEST(KeysOfRealTerminals, Xterm) {
  expectKeys("xterm", kXterm);
}

}  // namespace
