// The line editor: key events go in through the in-memory keyboard, the line buffer and the
// echo on screen come out. The editor overtypes and never inserts; only Enter finishes a line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console_device/open_device.h"
#include "support/code_pages.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using Keys = MemoryConsoleHost;  // its keyboard
// Left and right Ctrl are separate bits of the key state, so a test of one says nothing about the
// other; the tables below try both with Left.
constexpr uint32_t kShift = ControlKey::kShift;
constexpr uint32_t kCtrl = ControlKey::kLeftCtrl;
constexpr uint32_t kRightCtrl = ControlKey::kRightCtrl;
constexpr uint32_t kNumLock = ControlKey::kNumLock;

// A window of 10 columns and 3 rows at (1, 1) in a 12 × 5 buffer, cleared, with the prompt "> "
// in its top row; the console's own code page is 866, the ANSI one 1251.
MemoryConsoleSetup promptConsole() {
  // The '#' fill leaves a border one cell wide around the window, and the cleared window inside it
  // is blank.
  return {.bufferColumns = 12,
          .bufferRows = 5,
          .window = {1, 1, 10, 3},
          .attributes = 0x1E,
          .fill = U'#',
          .outputCodePage = 866};
}

// The same console with keys handed over grouped (the typed text as bytes, a press and its
// release as one record), as the terminal host hands them over.
MemoryConsoleSetup grouped(MemoryConsoleSetup setup) {
  // The setup was passed by value, so the caller's own stays ungrouped.
  setup.groupsKeys = true;
  return setup;
}

// The base opens the device first; then the window is cleared and the prompt written, so a
// script's echo starts at buffer column 3 of row 1. The prompt went out as plain output and is no
// part of the line, so no erase may remove it.
struct Prompted : OpenDevice {
  explicit Prompted(const MemoryConsoleSetup& setup = promptConsole()) : OpenDevice(setup) {
    device.clearWindow();
    write("> ");
  }
};

// One step of a key script: a text typed, a named key pressed, or another keyboard action.
struct Step {
  // Not explicit, so that a script can be written as {"abc", Key::Enter}. The text is copied into
  // the closure, because the step runs later than the expression that made it.
  Step(const char* text) : act([text = std::string(text)](Keys& keys) { keys.typeText(text); }) {}
  // Also implicit: a bare key, or a braced pair such as {Key::Left, kRightCtrl}, becomes a step.
  Step(Key key, uint32_t modifiers = 0)
      : act([key, modifiers](Keys& keys) { keys.pressKey(key, modifiers); }) {}
  // Explicit, so a free-form action is spelled out as Step(...) where it is used.
  explicit Step(std::function<void(Keys&)> action) : act(std::move(action)) {}

  std::function<void(Keys&)> act;
};
using Script = std::vector<Step>;

Step shifted(Key key) {
  return {key, kShift};
}
Step withCtrl(Key key) {
  return {key, kCtrl};
}
Step withNumLock(Key key) {
  return {key, kNumLock};
}
// Goes through the host's own call for Ctrl with a letter, as the editor reacts to the control
// byte this makes: 'm' finishes the line as Enter does, and 'h' erases.
Step ctrlLetter(char letter) {
  return Step([letter](Keys& keys) { keys.pressCtrlLetter(letter); });
}
Step leftAltLetter(char letter) {
  return Step([letter](Keys& keys) { keys.pressLeftAltLetter(letter); });
}
// The character is given apart from the letter, because the keyboard layout decides what AltGr
// makes of a key.
Step altGrLetter(char letter, uint8_t character) {
  return Step([=](Keys& keys) { keys.pressAltGrLetter(letter, character); });
}
// The digits are strings, not numbers, so that a leading zero, as in "065", reaches the keyboard.
Step altCode(const char* digits, AltDigitKeys on = AltDigitKeys::KeypadNumLockOn) {
  return Step([=](Keys& keys) { keys.typeAltCode(digits, on); });
}
// Esc as wine's console reports it: the key without its character.
Step escWithoutCharacter() {
  // The character field is not set, so the editor has to recognise Esc by its virtual key; an
  // editor that looked at the character alone would miss it.
  return Step([](Keys& keys) {
    keys.queueKeyEvent(
        {.keyDown = true, .virtualKeyCode = VirtualKey::kEscape, .virtualScanCode = 0x01});
    keys.queueKeyEvent(
        {.keyDown = false, .virtualKeyCode = VirtualKey::kEscape, .virtualScanCode = 0x01});
  });
}
// An event that is no key at all: the editor has to read past it without touching the line.
Step mouseEvent() {
  return Step([](Keys& keys) { keys.queueOtherEvent(); });
}
// A key that gives nothing pressed and released, its events carrying a character: the key
// still gives nothing, handed over grouped too.
Step withACharacter(uint16_t virtualKey, uint32_t modifiers = 0) {
  // Were the editor to take the character of such a key, a 'q' would turn up in the line and on
  // screen.
  return Step([=](Keys& keys) {
    for (const bool down : {true, false}) {
      keys.queueKeyEvent({.keyDown = down,
                          .virtualKeyCode = virtualKey,
                          .character = 'q',
                          .controlKeyState = modifiers});
    }
  });
}

// A case is a key script and what it must leave behind. The script has to finish the line itself,
// by Enter or by a key that acts as Enter.
struct EditCase {
  const char* name;
  Script keys;
  std::string line;                 // the line buffer: the typed bytes, then CR LF
  std::vector<std::string> window;  // the window's rows, trailing spaces dropped
  // The default fits a line whose echo stays in the prompt's row: Enter then leaves the cursor at
  // the window's left column, one row down. Cases that reach the second row give {1, 3}.
  CellPosition cursor{1, 2};        // the console's cursor afterwards
};

// The steps hold function objects, which have no readable form, so GoogleTest is given the name to
// print.
void PrintTo(const EditCase& example, std::ostream* out) {
  *out << example.name;
}

class LineEditor : public ::testing::TestWithParam<EditCase> {};

// Whether the keys come one event at a time or grouped, the line and the screen are the same.
TEST_P(LineEditor, EditsTheLineByTheKeyTable) {
  const EditCase& example = GetParam();
  // A new console is built for both ways of handing over keys, so nothing left in the first one's
  // queue, line or screen can help the second pass.
  for (const bool groupsKeys : {false, true}) {
    SCOPED_TRACE(groupsKeys ? "keys grouped" : "one event at a time");
    Prompted console(groupsKeys ? grouped(promptConsole()) : promptConsole());
    // The script is queued whole before the reading starts: readLine returns at the Enter, so
    // nothing could be typed in between.
    for (const Step& step : example.keys) step.act(console.host);

    const std::span<const uint8_t> line = console.device.readLine();

    EXPECT_EQ(console.line(), example.line);
    // The returned span and the device's own line buffer have to agree, including the CR LF at the
    // end.
    EXPECT_EQ(std::string(line.begin(), line.end()), example.line);
    // Finishing a line puts the line cursor back to the start, though the editing left it further
    // on.
    EXPECT_EQ(console.device.state().lineCursor, 0);
    EXPECT_EQ(console.host.windowLines(), example.window);
    EXPECT_EQ(console.host.cursor(), example.cursor);
  }
}

// The names become part of the test names, so they are plain letters and digits and differ within
// one instantiation.
std::string nameOf(const ::testing::TestParamInfo<EditCase>& info) {
  return info.param.name;
}

// "ab", then `key`, then "c" and Enter: for keys that must do nothing.
EditCase withoutEffect(const char* name, Step key) {
  // The "c" typed afterwards is the probe. A key that acted as Left would make it overtype the "b"
  // and give "ac", one that erased would also give "ac", and one that finished the line would
  // leave "ab".
  return {name, {"ab", key, "c", Key::Enter}, "abc\r\n", {"> abc", "", ""}};
}

// The line end goes behind the line's last byte, not to the cursor: after "abcd", Home and "xy"
// the cursor is at 2, but CR LF is stored at 4 and "cd" survives. Byte 13 acts as Enter however it
// was typed, by Ctrl+M or by an Alt code.
INSTANTIATE_TEST_SUITE_P(
    Enter, LineEditor,
    ::testing::Values(
        EditCase{"OnAnEmptyLine", {Key::Enter}, "\r\n", {">", "", ""}},
        EditCase{"AfterTypedBytes", {"abc", Key::Enter}, "abc\r\n", {"> abc", "", ""}},
        EditCase{"OnTheKeypad", {"abc", Key::KeypadEnter}, "abc\r\n", {"> abc", "", ""}},
        EditCase{"WithShift", {"abc", shifted(Key::Enter)}, "abc\r\n", {"> abc", "", ""}},
        EditCase{"AsCtrlM", {"abc", ctrlLetter('m')}, "abc\r\n", {"> abc", "", ""}},
        EditCase{"AsAltKeypad13", {"abc", altCode("13")}, "abc\r\n", {"> abc", "", ""}},
        EditCase{"StoresTheLineEndBehindTheWholeLine",
                 {"abcd", Key::Home, "xy", Key::Enter},
                 "xycd\r\n",
                 {"> xycd", "", ""}}),
    nameOf);

// Backspace, Ctrl+H and Ctrl+S take one byte off the end of the line, and inside the line
// Backspace does nothing: after "abc" and Left it leaves the "c" alone, and End with "d" gives
// "abcd". Esc and Ctrl+Y drop the whole line wherever the cursor stands, even at its start. On an
// empty line there is nothing to erase, so the prompt stays.
INSTANTIATE_TEST_SUITE_P(
    Erase, LineEditor,
    ::testing::Values(
        EditCase{
            "BackspaceAtTheEnd", {"abc", Key::Backspace, Key::Enter}, "ab\r\n", {"> ab", "", ""}},
        EditCase{"CtrlH", {"abc", ctrlLetter('h'), Key::Enter}, "ab\r\n", {"> ab", "", ""}},
        EditCase{"CtrlS", {"abc", ctrlLetter('s'), Key::Enter}, "ab\r\n", {"> ab", "", ""}},
        EditCase{"BackspaceTwiceThenRetype",
                 {"abc", Key::Backspace, Key::Backspace, "X", Key::Enter},
                 "aX\r\n",
                 {"> aX", "", ""}},
        EditCase{"BackspaceOnAnEmptyLineKeepsThePrompt",
                 {Key::Backspace, Key::Enter},
                 "\r\n",
                 {">", "", ""}},
        EditCase{"BackspaceInsideTheLineDoesNothing",
                 {"abc", Key::Left, Key::Backspace, Key::End, "d", Key::Enter},
                 "abcd\r\n",
                 {"> abcd", "", ""}},
        EditCase{"EscFromInsideTheLine",
                 {"abc", Key::Left, Key::Left, Key::Escape, "x", Key::Enter},
                 "x\r\n",
                 {"> x", "", ""}},
        EditCase{"EscWithoutItsCharacter",
                 {"abc", Key::Left, escWithoutCharacter(), "x", Key::Enter},
                 "x\r\n",
                 {"> x", "", ""}},
        EditCase{"CtrlYFromTheStart",
                 {"abc", Key::Home, ctrlLetter('y'), Key::Enter},
                 "\r\n",
                 {">", "", ""}},
        withoutEffect("CtrlZ", ctrlLetter('z'))),
    nameOf);

// A typed byte replaces the one under the cursor and moves on. In ShiftLeftAndShiftEnd the cursor
// goes from 3 to 2, "x" replaces the "c", Home goes to 0, End goes back to 3, and "d" is added
// there: "abxd". Left stops at 0 and Right at the end of the line. Shift changes nothing for these
// keys, and the keypad keys act like them while Num Lock is off; with it on they type digits.
INSTANTIATE_TEST_SUITE_P(
    CursorKeys, LineEditor,
    ::testing::Values(
        EditCase{
            "HomeThenOvertype", {"abc", Key::Home, "x", Key::Enter}, "xbc\r\n", {"> xbc", "", ""}},
        EditCase{
            "LeftThenOvertype", {"abc", Key::Left, "x", Key::Enter}, "abx\r\n", {"> abx", "", ""}},
        EditCase{"RightOverTheLine",
                 {"abc", Key::Home, Key::Right, "x", Key::Enter},
                 "axc\r\n",
                 {"> axc", "", ""}},
        EditCase{"EndAfterHome",
                 {"abc", Key::Home, Key::End, "d", Key::Enter},
                 "abcd\r\n",
                 {"> abcd", "", ""}},
        EditCase{"LeftAtTheStart", {Key::Left, "a", Key::Enter}, "a\r\n", {"> a", "", ""}},
        withoutEffect("RightAtTheEnd", Key::Right),
        EditCase{"ShiftHomeAndShiftRight",
                 {"abc", shifted(Key::Home), shifted(Key::Right), "x", Key::Enter},
                 "axc\r\n",
                 {"> axc", "", ""}},
        EditCase{"ShiftLeftAndShiftEnd",
                 {"abc", shifted(Key::Left), "x", Key::Home, shifted(Key::End), "d", Key::Enter},
                 "abxd\r\n",
                 {"> abxd", "", ""}},
        EditCase{"KeypadHomeAndRightWithNumLockOff",
                 {"abc", Key::Keypad7, Key::Keypad6, "x", Key::Enter},
                 "axc\r\n",
                 {"> axc", "", ""}},
        EditCase{"KeypadLeftAndEndWithNumLockOff",
                 {"abc", Key::Keypad4, "x", Key::Home, shifted(Key::Keypad1), "d", Key::Enter},
                 "abxd\r\n",
                 {"> abxd", "", ""}},
        EditCase{"KeypadDigitsWithNumLockOn",
                 {withNumLock(Key::Keypad7), withNumLock(Key::Keypad4), withNumLock(Key::Keypad6),
                  withNumLock(Key::Keypad1), Key::Enter},
                 "7461\r\n",
                 {"> 7461", "", ""}}),
    nameOf);

// Each of them between "ab" and "c"; a key that moved the line cursor would put "c" elsewhere.
INSTANTIATE_TEST_SUITE_P(
    KeysWithoutACharacter, LineEditor,
    ::testing::Values(
        withoutEffect("Up", Key::Up), withoutEffect("Down", Key::Down),
        withoutEffect("PageUp", Key::PageUp), withoutEffect("PageDown", Key::PageDown),
        withoutEffect("Insert", Key::Insert), withoutEffect("Delete", Key::Delete),
        withoutEffect("KeypadDeleteWithNumLockOff", Key::KeypadDecimal),
        withoutEffect("KeypadClearWithNumLockOff", Key::Keypad5), withoutEffect("F1", Key::F1),
        withoutEffect("F10", Key::F10), withoutEffect("F12", Key::F12),
        withoutEffect("ShiftTab", shifted(Key::Tab)),
        withoutEffect("LeftAltWithALetter", leftAltLetter('x')),
        withoutEffect("LeftAltWithEnter", {Key::Enter, ControlKey::kLeftAlt}),
        withoutEffect("CtrlLeft", withCtrl(Key::Left)),
        withoutEffect("RightCtrlLeft", {Key::Left, kRightCtrl}),
        withoutEffect("CtrlHome", withCtrl(Key::Home)),
        withoutEffect("CtrlKeypadHome", withCtrl(Key::Keypad7)),
        withoutEffect("CtrlKeypadDivide", withCtrl(Key::KeypadDivide)),
        withoutEffect("ShiftAlone", Key::Shift), withoutEffect("CtrlAlone", Key::Control),
        withoutEffect("AltAlone", Key::Alt), withoutEffect("CapsLock", Key::CapsLock),
        withoutEffect("NumLock", Key::NumLock), withoutEffect("ScrollLock", Key::ScrollLock),
        withoutEffect("AMouseEvent", mouseEvent()),
        withoutEffect("ShiftWithACharacter", withACharacter(VirtualKey::kShift)),
        withoutEffect("AltWithACharacter", withACharacter(VirtualKey::kMenu)),
        withoutEffect("NumLockWithACharacter", withACharacter(VirtualKey::kNumLock)),
        withoutEffect("ShiftTabWithACharacter", withACharacter(VirtualKey::kTab, kShift))),
    nameOf);

// Ctrl with the cursor keys that only move from the start of the line.
INSTANTIATE_TEST_SUITE_P(
    CtrlCursorKeys, LineEditor,
    ::testing::Values(EditCase{"CtrlRightAfterHome",
                               {"abc", Key::Home, withCtrl(Key::Right), "x", Key::Enter},
                               "xbc\r\n",
                               {"> xbc", "", ""}},
                      EditCase{"CtrlEndAfterHome",
                               {"abc", Key::Home, withCtrl(Key::End), "x", Key::Enter},
                               "xbc\r\n",
                               {"> xbc", "", ""}}),
    nameOf);

// Control bytes without an editing role are stored like letters. In PrintableWithShift the prompt
// and the first eight characters fill the row of ten, and the rest wraps. Ctrl+Enter stores a line
// feed, whose echo moves down but keeps the column: "> ab" ends at the fourth column, so "c" lands
// in the fifth of the next row. A Tab takes one cell and is not expanded.
INSTANTIATE_TEST_SUITE_P(
    TypedBytes, LineEditor,
    ::testing::Values(
        EditCase{"KeypadDivide",
                 {Key::KeypadDivide, shifted(Key::KeypadDivide), Key::Enter},
                 "//\r\n",
                 {"> //", "", ""}},
        EditCase{"OtherKeypadKeys",
                 {Key::KeypadMultiply, Key::KeypadMinus, Key::KeypadPlus,
                  withNumLock(Key::KeypadDecimal), Key::Enter},
                 "*-+.\r\n",
                 {"> *-+.", "", ""}},
        EditCase{"PrintableWithShift",
                 {"Hi $5%, 'x'!", Key::Enter},
                 "Hi $5%, 'x'!\r\n",
                 {"> Hi $5%,", "'x'!", ""},
                 {1, 3}},
        EditCase{"Tab", {"a", Key::Tab, "b", Key::Enter}, "a\tb\r\n", {"> a\tb", "", ""}},
        EditCase{
            "CtrlCIsAnOrdinaryKey", {ctrlLetter('c'), Key::Enter}, "\x03\r\n", {"> \x03", "", ""}},
        EditCase{"OtherCtrlLetters",
                 {ctrlLetter('a'), ctrlLetter('q'), Key::Enter},
                 "\x01\x11\r\n",
                 {"> \x01\x11", "", ""}},
        EditCase{"CtrlEnterStoresALineFeedAndMovesTheEchoDown",
                 {"ab", withCtrl(Key::Enter), "c", Key::Enter},
                 "ab\nc\r\n",
                 {"> ab", "    c", ""},
                 {1, 3}},
        EditCase{"CyrillicShowsInTheAnsiCodePage",
                 {"Жми Ёё", Key::Enter},
                 CodePages::windows1251("Жми Ёё") + "\r\n",
                 {"> Жми Ёё", "", ""}},
        EditCase{"AltGrGivesItsCharacter",
                 {altGrLetter('e', 0x88), Key::Enter},
                 "\x88\r\n",
                 {"> €", "", ""}}),
    nameOf);

// Alt held while digits are typed on the keypad composes a byte, delivered when Alt is
// released.
INSTANTIATE_TEST_SUITE_P(
    AltKeypad, LineEditor,
    ::testing::Values(
        EditCase{"TypesTheComposedByteOnce", {altCode("65"), Key::Enter}, "A\r\n", {"> A", "", ""}},
        EditCase{"LeadingZero", {altCode("065"), Key::Enter}, "A\r\n", {"> A", "", ""}},
        // 3, 32, 321 = 65 (mod 256); 1, 10, 109, 1090 = 66 (mod 256).
        EditCase{"ComposesModulo256",
                 {altCode("321"), altCode("1090"), Key::Enter},
                 "AB\r\n",
                 {"> AB", "", ""}},
        withoutEffect("CodeZeroDeliversNothing", altCode("256")),
        EditCase{"CyrillicByte", {altCode("192"), Key::Enter}, "\xC0\r\n", {"> А", "", ""}},
        EditCase{"WithNumLockOffTheDigitsDoNotMove",
                 {"ab", altCode("66", AltDigitKeys::KeypadNumLockOff), Key::Enter},
                 "abB\r\n",
                 {"> abB", "", ""}},
        EditCase{"GreyCursorBlockKeysCompose",
                 {"ab", altCode("99", AltDigitKeys::CursorBlock),
                  altCode("65", AltDigitKeys::CursorBlock), Key::Enter},
                 "abcA\r\n",
                 {"> abcA", "", ""}},
        EditCase{"Code13FinishesTheLine", {altCode("13")}, "\r\n", {">", "", ""}},
        EditCase{"Code8Erases", {"abc", altCode("8"), Key::Enter}, "ab\r\n", {"> ab", "", ""}},
        EditCase{
            "Code27ActsAsEsc", {"abc", altCode("27"), "x", Key::Enter}, "x\r\n", {"> x", "", ""}}),
    nameOf);

// ---- The echo on screen ----

// A window of 5 columns and 3 rows at the buffer's top left.
MemoryConsoleSetup narrowConsole() {
  // The window is the whole buffer, so there is no border here and window and buffer coordinates
  // are the same.
  return {.bufferColumns = 5, .bufferRows = 3, .window = {0, 0, 4, 2}, .attributes = 0x1E};
}

// "123" and the eight letters make 11 characters: the rows "123ab", "cdefg" and "h". Enter on the
// third row, the last, scrolls the window up by one, so the first row is lost and the cursor ends
// on the blank bottom row. The line in the buffer is untouched by the wrapping.
TEST(LineEditorEcho, WrapsAndScrollsLikeAnyOutput) {
  OpenDevice console(narrowConsole());
  console.device.clearWindow();
  console.write("123");
  console.host.typeText("abcdefgh");
  console.host.pressKey(Key::Enter);

  console.device.readLine();

  EXPECT_EQ(console.line(), "abcdefgh\r\n");
  EXPECT_THAT(console.host.windowLines(), ElementsAre("cdefg", "h", ""));
  EXPECT_EQ(console.host.cursor(), (CellPosition{0, 2}));
}

// The erase echoes 8, 32, 8; at the window's left column the first backspace stays where it is,
// so the byte at the end of the previous row stays on screen while the line loses it.
TEST(LineEditorEcho, EraseAtTheLeftColumnLeavesThePreviousRowAlone) {
  OpenDevice console(narrowConsole());
  console.device.clearWindow();
  console.host.typeText("abcde");
  console.host.pressKey(Key::Backspace);

  // No Enter was queued: the in-memory host throws once the keys run out, which leaves the
  // unfinished line open to inspection.
  EXPECT_THROW(console.device.readLine(), MemoryConsoleHost::InputExhausted);

  // Five bytes less the erased one, and no CR LF, as the line was not finished.
  EXPECT_EQ(console.device.state().lineLength, 4);
  EXPECT_THAT(console.host.windowLines(), ElementsAre("abcde", "", ""));
  // The fifth letter wrapped the cursor to (0, 1). The first backspace cannot go left of that, the
  // space moves it to column 1, and the second backspace brings it back to 0.
  EXPECT_EQ(console.host.cursor(), (CellPosition{0, 1}));
}

// Home takes the line cursor to the start of the line but the echoed backspaces stop at the
// left column of the current row: the next byte lands there and overtypes the line's first
// byte in the buffer.
TEST(LineEditorEcho, HomeOnAWrappedLineStopsAtTheLeftColumnOfTheCurrentRow) {
  // "abcde" fills row 0 and "fg" starts row 1. Home sends backspaces that end at column 0 of row
  // 1, so "X" covers the "f" on screen while it replaces the "a" in the line. Screen and line
  // differ from here on; the line is what the caller gets.
  OpenDevice console(narrowConsole());
  console.device.clearWindow();
  console.host.typeText("abcdefg");
  console.host.pressKey(Key::Home);
  console.host.typeText("X");
  console.host.pressKey(Key::Enter);

  console.device.readLine();

  EXPECT_EQ(console.line(), "Xbcdefg\r\n");
  EXPECT_THAT(console.host.windowLines(), ElementsAre("abcde", "Xg", ""));
}

// The two finished rows put the prompt in the window's last row, so Enter has no row to move to:
// the "1" scrolls out and the cursor stays in row 2, at the left column.
TEST(LineEditorEcho, EnterAtTheBottomRowScrollsTheWindow) {
  OpenDevice console(narrowConsole());
  console.device.clearWindow();
  console.write("1\r\n2\r\n> ");
  console.host.typeText("ok");
  console.host.pressKey(Key::Enter);

  console.device.readLine();

  EXPECT_THAT(console.host.windowLines(), ElementsAre("2", "> ok", ""));
  EXPECT_EQ(console.host.cursor(), (CellPosition{0, 2}));
}

TEST(LineEditorEcho, StartsAtTheConsolesCursor) {
  Prompted console;
  // The cursor is moved behind the device's back. The echo has to start there and not at the end
  // of the prompt, so the device must take the position from the console when the reading starts.
  // Buffer column 6 is five cells from the window's left edge at 1.
  console.host.setCursorPosition({6, 2});
  console.host.typeText("ab");
  console.host.pressKey(Key::Enter);

  console.device.readLine();

  EXPECT_THAT(console.host.windowLines(), ElementsAre(">", "     ab", ""));
  EXPECT_EQ(console.host.cursor(), (CellPosition{1, 3}));
}

// ---- The line's length ----

// A window exactly 127 columns wide: 254 bytes fill two rows and the wrap leaves the cursor at
// the start of the third.
MemoryConsoleSetup wideConsole(bool groupsKeys) {
  // The fourth row leaves room for the Enter after a full line, so the window does not scroll and
  // both full rows stay to be checked.
  return {.bufferColumns = 127,
          .bufferRows = 4,
          .window = {0, 0, 126, 3},
          .attributes = 0x1E,
          .groupsKeys = groupsKeys};
}

TEST(LineEditorLimit, BytesBeyondThe254thAreDroppedWithoutEcho) {
  for (const bool groupsKeys : {false, true}) {
    SCOPED_TRACE(groupsKeys ? "keys grouped" : "one event at a time");
    OpenDevice console(wideConsole(groupsKeys));
    console.device.clearWindow();
    console.host.typeText(std::string(250, 'a'));
    // Of these six bytes four still fit, 250 + 4 = 254, so a run handed over as a whole has to be
    // cut in its middle: "bcde" is kept, "fg" dropped. The "hi" after it meets a line that is
    // already full.
    console.host.typeText("bcdefg");  // one run of text across the limit
    console.host.typeText("hi");
    console.host.pressKey(Key::Enter);

    console.device.readLine();

    EXPECT_EQ(console.line(), std::string(250, 'a') + "bcde\r\n");
    // The length counts the line end: 254 bytes, then CR and LF, for which room is kept even in a
    // full line.
    EXPECT_EQ(console.device.state().lineLength, 256);
    EXPECT_THAT(console.host.windowLines(),
                ElementsAre(std::string(127, 'a'), std::string(123, 'a') + "bcde", "", ""));
    // The echo of the 254th byte wraps the cursor to row 2, and Enter moves it on to row 3. A
    // dropped byte that was echoed all the same would show in row 2.
    EXPECT_EQ(console.host.cursor(), (CellPosition{0, 3}));
  }
}

// The limit applies to the cursor's place, not to the fact that the line is full: a byte may still
// replace one that is there.
TEST(LineEditorLimit, AFullLineCanStillBeOvertyped) {
  for (const bool groupsKeys : {false, true}) {
    SCOPED_TRACE(groupsKeys ? "keys grouped" : "one event at a time");
    OpenDevice console(wideConsole(groupsKeys));
    console.device.clearWindow();
    console.host.typeText(std::string(254, 'a'));
    console.host.pressKey(Key::Left);
    // Left goes from 254 to 253, where "y" replaces the last "a"; the cursor is then at 254 again,
    // and "z" is dropped because it would make the line longer.
    console.host.typeText("yz");
    console.host.pressKey(Key::Enter);

    console.device.readLine();

    EXPECT_EQ(console.line(), std::string(253, 'a') + "y\r\n");
  }
}

// ---- Waiting ----

TEST(LineEditorWaiting, OnlyEnterFinishesALine) {
  // The keys after "ab" all look like possible ends of input: Ctrl+Z does nothing, Esc empties the
  // line, Ctrl+C is stored as byte 3, and Ctrl+Enter is stored as a line feed. None of them makes
  // readLine return.
  Prompted console;
  console.host.typeText("ab");
  console.host.pressCtrlLetter('z');
  console.host.pressKey(Key::Escape);
  console.host.pressCtrlLetter('c');
  console.host.pressKey(Key::Enter, kCtrl);

  EXPECT_THROW(console.device.readLine(), MemoryConsoleHost::InputExhausted);
  // The queue is empty, so the exception came after the last key was read and not from a key in
  // the middle.
  EXPECT_EQ(console.host.queuedEvents(), 0u);
}

// The editor pauses once for each time it finds no key, before the first byte as well as between
// two: 3 + 2 = 5 pauses. They leave no trace in the line.
TEST(LineEditorWaiting, PausesWhileNoKeyIsWaiting) {
  Prompted console;
  console.host.queueIdle(3);
  console.host.typeText("a");
  console.host.queueIdle(2);
  console.host.pressKey(Key::Enter);

  console.device.readLine();

  EXPECT_EQ(console.line(), "a\r\n");
  EXPECT_EQ(console.host.pauseCount(), 5);
}

// The switch to page 1251 encloses the whole wait and is not made key by key: a page read during a
// pause is the same as one read with a key. The console's own 866 is back once readLine returns.
TEST(LineEditorWaiting, TheAnsiCodePageIsInForceWhileWaiting) {
  Prompted console;
  console.host.queueIdle(2);
  console.host.typeText("a");
  console.host.pressKey(Key::Enter);

  console.device.readLine();

  EXPECT_THAT(console.host.codePagesWhileReading(), Each(1251u));
  // With one event per read, the three reads are the press and release of "a" and the press of
  // Enter; that press finishes the line, so its release is not read.
  EXPECT_EQ(console.host.codePagesWhileReading().size(), 2u + 3u) << "two pauses, three reads";
  EXPECT_EQ(console.host.outputCodePage(), 866u);
}

}  // namespace
