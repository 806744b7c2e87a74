// The Win32 console host over a real console: wine's, made fresh for every test. Each test
// drives the host and reads the console back through kernel32 itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console_device.h"
#include "win32/win32_console_host.h"

namespace {

class Win32ConsoleHostTest : public ::testing::Test {
 protected:
  // A console of the test's own: an 80×25 window over a taller buffer, standard handles on it.
  void SetUp() override {
    FreeConsole();
    ASSERT_TRUE(allocateConsole());
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(input_);
    host_ = std::make_unique<Win32ConsoleHost>();
  }

  // Making a console starts wine's console program, and that start now and then fails (about
  // once in a thousand while other tests run): it is tried again, at most three times in all,
  // each failure told on standard error. A console once made is like any other.
  static bool allocateConsole() {
    for (int attempt = 1; attempt <= 3; ++attempt) {
      if (AllocConsole()) return true;
      std::fprintf(stderr, "AllocConsole failed (error %lu, try %d of 3)\n", GetLastError(),
                   attempt);
      Sleep(100);
    }
    return false;
  }

  void TearDown() override {
    SetStdHandle(STD_OUTPUT_HANDLE, output_);
    SetStdHandle(STD_INPUT_HANDLE, input_);
  }

  static std::string characters(HANDLE buffer, int16_t column, int16_t row, int count) {
    std::string text(static_cast<size_t>(count), '\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(buffer, text.data(), static_cast<DWORD>(count), {column, row},
                                &read);
    text.resize(read);
    return text;
  }
  std::string characters(int16_t column, int16_t row, int count) const {
    return characters(output_, column, row, count);
  }

  WORD attributeAt(int16_t column, int16_t row) const {
    WORD attribute = 0;
    DWORD read = 0;
    ReadConsoleOutputAttribute(output_, &attribute, 1, {column, row}, &read);
    return attribute;
  }

  CONSOLE_SCREEN_BUFFER_INFO bufferInfo() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output_, &info);
    return info;
  }

  void putText(int16_t column, int16_t row, const std::string& text) const {
    DWORD written = 0;
    WriteConsoleOutputCharacterA(output_, text.data(), static_cast<DWORD>(text.size()),
                                 {column, row}, &written);
  }

  void pushInput(const INPUT_RECORD& record) const {
    DWORD written = 0;
    WriteConsoleInputA(input_, &record, 1, &written);
  }

  HANDLE output_ = nullptr;
  HANDLE input_ = nullptr;
  std::unique_ptr<Win32ConsoleHost> host_;
};

INPUT_RECORD keyRecord(bool down, WORD virtualKey, WORD scanCode, char character, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = scanCode;
  record.Event.KeyEvent.uChar.AsciiChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

TEST_F(Win32ConsoleHostTest, ScreenBufferInfoGivesWindowAttributesAndCursor) {
  SetConsoleTextAttribute(output_, 0x1E);
  SetConsoleCursorPosition(output_, {5, 3});
  const CONSOLE_SCREEN_BUFFER_INFO expected = bufferInfo();

  ScreenBufferInfo info;
  host_->getScreenBufferInfo(info);

  EXPECT_EQ(info.window.left, expected.srWindow.Left);
  EXPECT_EQ(info.window.top, expected.srWindow.Top);
  EXPECT_EQ(info.window.right, expected.srWindow.Right);
  EXPECT_EQ(info.window.bottom, expected.srWindow.Bottom);
  EXPECT_GT(info.window.right, info.window.left);
  EXPECT_EQ(info.attributes, 0x1E);
  EXPECT_EQ(info.cursor.column, 5);
  EXPECT_EQ(info.cursor.row, 3);
}

TEST_F(Win32ConsoleHostTest, FailedQueryLeavesTheRecordAsItWas) {
  const HANDLE file = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_OUTPUT_HANDLE, file);  // standard output is no console any more

  ScreenBufferInfo info;
  info.window = {1, 2, 3, 4};
  info.attributes = 0x5A;
  info.cursor = {6, 7};
  host_->getScreenBufferInfo(info);

  EXPECT_EQ(info.window.left, 1);
  EXPECT_EQ(info.window.top, 2);
  EXPECT_EQ(info.window.right, 3);
  EXPECT_EQ(info.window.bottom, 4);
  EXPECT_EQ(info.attributes, 0x5A);
  EXPECT_EQ(info.cursor.column, 6);
  EXPECT_EQ(info.cursor.row, 7);
  CloseHandle(file);
}

TEST_F(Win32ConsoleHostTest, OutputGoesWhereStandardOutputPointsNow) {
  const HANDLE second =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_OUTPUT_HANDLE, second);

  host_->writeCharacter('Q', {2, 1});

  EXPECT_EQ(characters(second, 2, 1, 1), "Q");
  EXPECT_EQ(characters(output_, 2, 1, 1), " ");
  CloseHandle(second);
}

TEST_F(Win32ConsoleHostTest, WriteCharacterPutsOneByteAsItIsWithoutMovingTheCursor) {
  SetConsoleCursorPosition(output_, {0, 0});

  host_->writeCharacter('x', {10, 2});
  host_->writeCharacter('\n', {11, 2});
  host_->writeCharacter('\a', {12, 2});

  EXPECT_EQ(characters(9, 2, 5), " x\n\a ");
  EXPECT_EQ(bufferInfo().dwCursorPosition.X, 0);
  EXPECT_EQ(bufferInfo().dwCursorPosition.Y, 0);
}

TEST_F(Win32ConsoleHostTest, WriteCharacterReadsTheByteInTheOutputCodePage) {
  host_->setOutputCodePage(1251);
  host_->writeCharacter(0xC4, {0, 0});  // "Д" in Windows-1251
  host_->setOutputCodePage(866);
  host_->writeCharacter(0x84, {1, 0});  // "Д" in code page 866

  WCHAR cells[2] = {};
  DWORD read = 0;
  ReadConsoleOutputCharacterW(output_, cells, 2, {0, 0}, &read);
  EXPECT_EQ(cells[0], 0x0414);
  EXPECT_EQ(cells[1], 0x0414);
}

TEST_F(Win32ConsoleHostTest, WriteAttributeSetsOneCell) {
  const WORD before = attributeAt(4, 4);

  host_->writeAttribute(0x4F, {3, 4});

  EXPECT_EQ(attributeAt(3, 4), 0x4F);
  EXPECT_EQ(attributeAt(4, 4), before);
  EXPECT_EQ(attributeAt(2, 4), before);
}

TEST_F(Win32ConsoleHostTest, FillSetsARunOfCells) {
  host_->fillAttribute(0x2A, 5, {1, 1});
  host_->fillCharacter('#', 5, {1, 1});

  EXPECT_EQ(characters(0, 1, 7), " ##### ");
  EXPECT_NE(attributeAt(0, 1), 0x2A);
  for (int16_t column = 1; column <= 5; ++column) EXPECT_EQ(attributeAt(column, 1), 0x2A);
  EXPECT_NE(attributeAt(6, 1), 0x2A);
}

TEST_F(Win32ConsoleHostTest, ScrollMovesRowsInsideTheClipAndFillsTheVacatedCells) {
  putText(0, 0, "row0");
  putText(0, 1, "row1");
  putText(0, 2, "row2");
  putText(10, 1, "out");  // beside the clip: stays

  host_->scrollRectangle({0, 1, 5, 2}, {0, 0, 5, 2}, {0, 0}, '.', 0x1F);

  EXPECT_EQ(characters(0, 0, 6), "row1  ");
  EXPECT_EQ(characters(0, 1, 6), "row2  ");
  EXPECT_EQ(characters(0, 2, 6), "......");
  EXPECT_EQ(attributeAt(0, 2), 0x1F);
  EXPECT_EQ(attributeAt(5, 2), 0x1F);
  EXPECT_NE(attributeAt(6, 2), 0x1F);
  EXPECT_EQ(characters(10, 1, 3), "out");
}

TEST_F(Win32ConsoleHostTest, SetCursorPositionMovesTheConsolesCursor) {
  host_->setCursorPosition({7, 9});

  EXPECT_EQ(bufferInfo().dwCursorPosition.X, 7);
  EXPECT_EQ(bufferInfo().dwCursorPosition.Y, 9);
}

TEST_F(Win32ConsoleHostTest, CodePagesAreTheConsolesAndThePlatforms) {
  host_->setOutputCodePage(1251);
  EXPECT_EQ(GetConsoleOutputCP(), 1251u);
  EXPECT_EQ(host_->outputCodePage(), 1251u);

  host_->setOutputCodePage(866);
  EXPECT_EQ(GetConsoleOutputCP(), 866u);
  EXPECT_EQ(host_->outputCodePage(), 866u);
}

TEST_F(Win32ConsoleHostTest, InputModeIsTheStandardInputConsoles) {
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(input_, &mode));
  ASSERT_NE(mode & ENABLE_PROCESSED_INPUT, 0u);
  EXPECT_EQ(host_->inputMode(), mode);

  host_->setInputMode(mode & ~ENABLE_PROCESSED_INPUT);

  DWORD changed = 0;
  GetConsoleMode(input_, &changed);
  EXPECT_EQ(changed, mode & ~ENABLE_PROCESSED_INPUT);
  EXPECT_EQ(host_->inputMode(), changed);
}

TEST_F(Win32ConsoleHostTest, InputEventsComeOutOneAtATimeOldestFirst) {
  pushInput(keyRecord(true, 'A', 0x1E, 'a', NUMLOCK_ON));
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  pushInput(focus);
  pushInput(keyRecord(false, 'A', 0x1E, 'a', NUMLOCK_ON));

  ASSERT_EQ(host_->pendingInputEvents(), 3u);
  InputEvent event;
  ASSERT_TRUE(host_->readInputEvent(event));
  EXPECT_EQ(event.type, InputEvent::Type::Key);
  EXPECT_TRUE(event.key.keyDown);
  EXPECT_EQ(event.key.character, 'a');
  EXPECT_EQ(event.key.virtualScanCode, 0x1E);
  EXPECT_EQ(host_->pendingInputEvents(), 2u);

  ASSERT_TRUE(host_->readInputEvent(event));
  EXPECT_EQ(event.type, InputEvent::Type::Other);

  ASSERT_TRUE(host_->readInputEvent(event));
  EXPECT_EQ(event.type, InputEvent::Type::Key);
  EXPECT_FALSE(event.key.keyDown);
  EXPECT_EQ(host_->pendingInputEvents(), 0u);
}

TEST_F(Win32ConsoleHostTest, TheInputHandleIsTheOneTakenWhenTheHostWasMade) {
  const HANDLE file = CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetStdHandle(STD_INPUT_HANDLE, file);
  pushInput(keyRecord(true, 'Z', 0x2C, 'z', 0));

  EXPECT_EQ(host_->pendingInputEvents(), 1u);
  InputEvent event;
  ASSERT_TRUE(host_->readInputEvent(event));
  EXPECT_EQ(event.key.character, 'z');
  CloseHandle(file);
}

// The pause sleeps until input arrives: it ends with an event waiting, however long the user
// takes (here a key typed by another thread a while later), and not before.
TEST_F(Win32ConsoleHostTest, PauseEndsOnlyWhenAnEventIsWaiting) {
  ASSERT_EQ(host_->pendingInputEvents(), 0u);
  std::thread user([this] {
    Sleep(300);
    pushInput(keyRecord(true, 'Z', 0x2C, 'z', 0));
  });

  host_->pause();
  const uint32_t pending = host_->pendingInputEvents();
  user.join();

  EXPECT_EQ(pending, 1u);
}

// The console composes Alt and keypad digits itself and puts the result into the event of Alt's
// release as well; the device composes from the digit presses. Over the real console input
// buffer, Alt with keypad 6, 5 must type one "A", not two.
TEST_F(Win32ConsoleHostTest, AltWithKeypadDigitsTypesTheComposedByteOnce) {
  SetConsoleCursorPosition(output_, {0, 0});
  constexpr DWORD kAltHeld = LEFT_ALT_PRESSED | NUMLOCK_ON;
  pushInput(keyRecord(true, VK_MENU, 0x38, 0, kAltHeld));
  pushInput(keyRecord(true, VK_NUMPAD6, 0x4D, 0, kAltHeld));
  pushInput(keyRecord(false, VK_NUMPAD6, 0x4D, 0, kAltHeld));
  pushInput(keyRecord(true, VK_NUMPAD5, 0x4C, 0, kAltHeld));
  pushInput(keyRecord(false, VK_NUMPAD5, 0x4C, 0, kAltHeld));
  pushInput(keyRecord(false, VK_MENU, 0x38, 'A', NUMLOCK_ON));
  pushInput(keyRecord(true, VK_RETURN, 0x1C, '\r', NUMLOCK_ON));
  pushInput(keyRecord(false, VK_RETURN, 0x1C, '\r', NUMLOCK_ON));

  ConsoleDevice device(*host_);
  TextOutput standardOutput;
  TextInput standardInput;
  device.open(standardOutput, standardInput);
  const std::span<const uint8_t> line = device.readLine();

  EXPECT_EQ(std::string(line.begin(), line.end()), "A\r\n");
  EXPECT_EQ(characters(0, 0, 2), "A ");
  EXPECT_EQ(bufferInfo().dwCursorPosition.X, 0);
  EXPECT_EQ(bufferInfo().dwCursorPosition.Y, 1);
}

INPUT_RECORD repeated(INPUT_RECORD record, WORD count) {
  record.Event.KeyEvent.wRepeatCount = count;
  return record;
}

// A key event standing for several presses (the console merges a held key's repeats) comes out
// as that many presses, one event each, before the next record; a release is one event
// whatever its count. Every event counts as one.
TEST_F(Win32ConsoleHostTest, ARepeatedKeyComesOutAsThatManyPresses) {
  pushInput(repeated(keyRecord(true, 'A', 0x1E, 'a', 0), 3));
  pushInput(repeated(keyRecord(false, 'A', 0x1E, 'a', 0), 2));
  pushInput(keyRecord(true, 'B', 0x30, 'b', 0));

  struct Expected {
    uint32_t pendingBefore;
    bool keyDown;
    uint8_t character;
  };
  const Expected expected[] = {
      {3, true, 'a'}, {4, true, 'a'}, {3, true, 'a'}, {2, false, 'a'}, {1, true, 'b'},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(host_->pendingInputEvents(), e.pendingBefore);
    InputEvent event;
    ASSERT_TRUE(host_->readInputEvent(event));
    EXPECT_EQ(event.type, InputEvent::Type::Key);
    EXPECT_EQ(event.key.keyDown, e.keyDown);
    EXPECT_EQ(event.key.character, e.character);
    EXPECT_EQ(event.key.repeatCount, 1);
    EXPECT_EQ(event.key.virtualScanCode, e.character == 'a' ? 0x1E : 0x30);
  }
  EXPECT_EQ(host_->pendingInputEvents(), 0u);
}

// Each repeat is a press for the key table, whatever the key does: typing, moving, erasing,
// composing a byte with Alt, or nothing once the line is full. A count of 0 is still the one
// press the event reports.
TEST_F(Win32ConsoleHostTest, EveryRepeatOfAKeyIsAPressForTheLineEditor) {
  constexpr DWORD kAltHeld = LEFT_ALT_PRESSED | NUMLOCK_ON;
  const INPUT_RECORD a = keyRecord(true, 'A', 0x1E, 'a', 0);
  const INPUT_RECORD b = keyRecord(true, 'B', 0x30, 'b', 0);
  const INPUT_RECORD left = keyRecord(true, VK_LEFT, 0x4B, 0, ENHANCED_KEY);
  const INPUT_RECORD backspace = keyRecord(true, VK_BACK, 0x0E, '\b', 0);
  struct Case {
    const char* what;
    std::vector<INPUT_RECORD> records;
    std::string line;  // without the CR LF
  };
  const Case cases[] = {
      {"a five times", {repeated(a, 5)}, "aaaaa"},
      {"a released twice", {a, repeated(keyRecord(false, 'A', 0x1E, 'a', 0), 2)}, "a"},
      {"a with a count of 0", {repeated(a, 0)}, "a"},
      {"Left twice, then b over the middle a", {repeated(a, 3), repeated(left, 2), b}, "aba"},
      {"Backspace three times", {repeated(a, 4), repeated(backspace, 3)}, "a"},
      {"Alt with keypad 6 twice: 66",
       {keyRecord(true, VK_MENU, 0x38, 0, kAltHeld),
        repeated(keyRecord(true, VK_NUMPAD6, 0x4D, 0, kAltHeld), 2),
        keyRecord(false, VK_NUMPAD6, 0x4D, 0, kAltHeld),
        keyRecord(false, VK_MENU, 0x38, 'B', NUMLOCK_ON)},
       "B"},
      {"a 300 times: the line keeps 254", {repeated(a, 300)}, std::string(254, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlushConsoleInputBuffer(input_);
    for (const INPUT_RECORD& record : c.records) pushInput(record);
    pushInput(keyRecord(true, VK_RETURN, 0x1C, '\r', 0));
    pushInput(keyRecord(false, VK_RETURN, 0x1C, '\r', 0));

    ConsoleDevice device(*host_);
    TextOutput standardOutput;
    TextInput standardInput;
    device.open(standardOutput, standardInput);
    device.clearWindow();
    const std::span<const uint8_t> line = device.readLine();

    EXPECT_EQ(std::string(line.begin(), line.end()), c.line + "\r\n");
    EXPECT_EQ(host_->pendingInputEvents(), 1u);  // the release of Enter
  }
}

// The records the console holds, oldest first, taken out of it.
std::vector<INPUT_RECORD> takeAllRecords(HANDLE input) {
  std::vector<INPUT_RECORD> records;
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
    std::vector<INPUT_RECORD> some(waiting);
    DWORD read = 0;
    if (!ReadConsoleInputW(input, some.data(), waiting, &read) || read == 0) break;
    records.insert(records.end(), some.begin(), some.begin() + read);
  }
  return records;
}

// A key record as "down/up CHARACTER×COUNT", for comparing queues.
std::string describeRecord(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return "other";
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  const WCHAR c = key.uChar.UnicodeChar;
  return std::string(key.bKeyDown ? "down " : "up ") +
         (c == L'\r' ? std::string("Enter") : std::string(1, static_cast<char>(c))) +
         (key.bKeyDown && key.wRepeatCount != 1 ? "x" + std::to_string(key.wRepeatCount) : "");
}

std::vector<std::string> describeRecords(const std::vector<INPUT_RECORD>& records) {
  std::vector<std::string> described;
  for (const INPUT_RECORD& record : records) described.push_back(describeRecord(record));
  return described;
}

std::vector<INPUT_RECORD> typedRecords(const std::string& text) {
  std::vector<INPUT_RECORD> records;
  for (const char c : text) {
    const WORD virtualKey = static_cast<WORD>(VkKeyScanA(c) & 0xFF);
    records.push_back(keyRecord(true, virtualKey, 0, c, 0));
    records.push_back(keyRecord(false, virtualKey, 0, c, 0));
  }
  return records;
}

// An Enter that stands for several presses ends the line at its first; the next program finds
// the others first in the queue, then what followed them, in order.
TEST_F(Win32ConsoleHostTest, ARepeatedEnterLeavesItsOtherPressesForTheNextReader) {
  const INPUT_RECORD enter = keyRecord(true, VK_RETURN, 0x1C, '\r', 0);
  const INPUT_RECORD enterUp = keyRecord(false, VK_RETURN, 0x1C, '\r', 0);
  struct Case {
    const char* what;
    std::vector<INPUT_RECORD> records;
    std::string line;
    std::vector<std::string> left;
  };
  std::vector<INPUT_RECORD> typedThenEnters = typedRecords("ab");
  typedThenEnters.push_back(repeated(enter, 2));
  const Case cases[] = {
      {"Enter x3, then post",
       [&] {
         std::vector<INPUT_RECORD> records = {repeated(enter, 3), enterUp};
         for (const INPUT_RECORD& r : typedRecords("post")) records.push_back(r);
         return records;
       }(),
       "",
       {"down Enterx2", "up Enter", "down p", "up p", "down o", "up o", "down s", "up s", "down t",
        "up t"}},
      {"ab, then Enter x2 alone", typedThenEnters, "ab", {"down Enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlushConsoleInputBuffer(input_);
    DWORD written = 0;
    WriteConsoleInputA(input_, c.records.data(), static_cast<DWORD>(c.records.size()), &written);
    Win32ConsoleHost host;
    ConsoleDevice device(host);
    TextOutput standardOutput;
    TextInput standardInput;
    device.open(standardOutput, standardInput);
    const std::span<const uint8_t> line = device.readLine();

    EXPECT_EQ(std::string(line.begin(), line.end()), c.line + "\r\n");
    EXPECT_EQ(describeRecords(takeAllRecords(input_)), c.left);
  }
}

// The console calls that read the input, counted: kernel32's, each call counted.
struct CountedCalls {
  static inline int peeks = 0, reads = 0, writes = 0, counts = 0;
  static void reset() { peeks = reads = writes = counts = 0; }
  static BOOL WINAPI peek(HANDLE h, PINPUT_RECORD r, DWORD n, LPDWORD got) {
    ++peeks;
    return PeekConsoleInputW(h, r, n, got);
  }
  static BOOL WINAPI read(HANDLE h, PINPUT_RECORD r, DWORD n, LPDWORD got) {
    ++reads;
    return ReadConsoleInputW(h, r, n, got);
  }
  static BOOL WINAPI write(HANDLE h, const INPUT_RECORD* r, DWORD n, LPDWORD put) {
    ++writes;
    return WriteConsoleInputW(h, r, n, put);
  }
  static BOOL WINAPI count(HANDLE h, LPDWORD n) {
    ++counts;
    return GetNumberOfConsoleInputEvents(h, n);
  }
  static ConsoleInputCalls calls() { return {peek, read, write, count}; }
};

// The input is read in batches: one look (PeekConsoleInputW) and one read of what it saw, up to
// the Enter, for as many records as a batch holds; a repeated press is served from the record,
// with no call of its own, however large its count.
TEST_F(Win32ConsoleHostTest, InputIsReadABatchAtATime) {
  const INPUT_RECORD enter = keyRecord(true, VK_RETURN, 0x1C, '\r', 0);
  struct Case {
    const char* what;
    std::vector<INPUT_RECORD> records;  // then Enter
    int peeks;
    int reads;
  };
  const std::string many(3000, 'x');  // 6,000 records: two batches
  const Case cases[] = {
      {"ten keys", typedRecords("0123456789"), 1, 1},
      {"3,000 keys", typedRecords(many), 2, 2},
      {"a key repeated 65,535 times",
       {repeated(keyRecord(true, 'A', 0x1E, 'a', 0), 65535), keyRecord(false, 'A', 0x1E, 'a', 0)},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlushConsoleInputBuffer(input_);
    std::vector<INPUT_RECORD> records = c.records;
    records.push_back(enter);
    records.push_back(keyRecord(false, VK_RETURN, 0x1C, '\r', 0));
    DWORD written = 0;
    WriteConsoleInputA(input_, records.data(), static_cast<DWORD>(records.size()), &written);
    ASSERT_EQ(written, records.size());
    CountedCalls::reset();
    Win32ConsoleHost host(CountedCalls::calls());
    ConsoleDevice device(host);
    TextOutput standardOutput;
    TextInput standardInput;
    device.open(standardOutput, standardInput);
    device.readLine();

    EXPECT_EQ(CountedCalls::peeks, c.peeks);
    EXPECT_EQ(CountedCalls::reads, c.reads);
    EXPECT_EQ(CountedCalls::writes + CountedCalls::counts, 0);
    EXPECT_EQ(describeRecords(takeAllRecords(input_)), std::vector<std::string>{"up Enter"});
  }
}

// The Win32 host with every console call it makes for the device counted, except those that
// read or wait for input: the cell writes and fills, the scrolls, the cursor, the screen-buffer
// queries, the code pages and the input mode.
class CountedOutputHost final : public ConsoleHost {
 public:
  explicit CountedOutputHost(ConsoleHost& host) : host_(host) {}
  int calls = 0;

  void getScreenBufferInfo(ScreenBufferInfo& info) override {
    ++calls;
    host_.getScreenBufferInfo(info);
  }
  void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) override {
    ++calls;
    host_.fillAttribute(attribute, length, start);
  }
  void fillCharacter(uint8_t character, uint32_t length, CellPosition start) override {
    ++calls;
    host_.fillCharacter(character, length, start);
  }
  void writeCharacter(uint8_t character, CellPosition cell) override {
    ++calls;
    host_.writeCharacter(character, cell);
  }
  void writeAttribute(uint16_t attribute, CellPosition cell) override {
    ++calls;
    host_.writeAttribute(attribute, cell);
  }
  void scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                       CellPosition destination, uint8_t fillCharacter,
                       uint16_t fillAttribute) override {
    ++calls;
    host_.scrollRectangle(scroll, clip, destination, fillCharacter, fillAttribute);
  }
  void setCursorPosition(CellPosition cell) override {
    ++calls;
    host_.setCursorPosition(cell);
  }
  uint32_t outputCodePage() override {
    ++calls;
    return host_.outputCodePage();
  }
  void setOutputCodePage(uint32_t codePage) override {
    ++calls;
    host_.setOutputCodePage(codePage);
  }
  uint32_t inputMode() override {
    ++calls;
    return host_.inputMode();
  }
  void setInputMode(uint32_t mode) override {
    ++calls;
    host_.setInputMode(mode);
  }
  uint32_t pendingInputEvents() override { return host_.pendingInputEvents(); }
  bool readInputEvent(InputEvent& event) override { return host_.readInputEvent(event); }
  void addControlHandler(ConsoleControlHandler handler) override {
    ++calls;
    host_.addControlHandler(handler);
  }
  void pause() override { host_.pause(); }

 private:
  ConsoleHost& host_;
};

// Keys that change nothing on screen cost no console call: a byte beyond the 254th, a cursor
// key that cannot move, an erase that does nothing, a key without a character, a release, an
// event that is no key. A line typed with them costs what the line typed without them costs.
TEST_F(Win32ConsoleHostTest, KeysThatChangeNothingOnScreenCostNoConsoleCall) {
  const auto press = [](WORD virtualKey, WORD scanCode, char character, DWORD state = 0) {
    return std::vector<INPUT_RECORD>{keyRecord(true, virtualKey, scanCode, character, state),
                                     keyRecord(false, virtualKey, scanCode, character, state)};
  };
  const auto typed = [&press](const std::string& text) {
    std::vector<INPUT_RECORD> records;
    for (const char character : text) {
      const std::vector<INPUT_RECORD> key = press(0, 0, character);
      records.insert(records.end(), key.begin(), key.end());
    }
    return records;
  };
  const auto joined = [](std::initializer_list<std::vector<INPUT_RECORD>> parts) {
    std::vector<INPUT_RECORD> records;
    for (const std::vector<INPUT_RECORD>& part : parts) {
      records.insert(records.end(), part.begin(), part.end());
    }
    return records;
  };
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  const std::string full(254, 'x');
  struct Case {
    const char* what;
    std::vector<INPUT_RECORD> before;   // the line up to the keys
    std::vector<INPUT_RECORD> nothing;  // keys that change nothing
  };
  const Case cases[] = {
      {"bytes beyond the 254th", typed(full), typed(std::string(300, 'y'))},
      {"a byte beyond the 254th repeated",
       typed(full),
       {repeated(keyRecord(true, 'Y', 0x15, 'y', 0), 50), keyRecord(false, 'Y', 0x15, 'y', 0)}},
      {"Home, Left, Backspace, Ctrl+S, Esc, Ctrl+Y and Ctrl+Z on an empty line",
       {},
       joined({press(VK_HOME, 0x47, 0, ENHANCED_KEY), press(VK_LEFT, 0x4B, 0, ENHANCED_KEY),
               press(VK_BACK, 0x0E, '\b'), press('S', 0x1F, 19, LEFT_CTRL_PRESSED),
               press(VK_ESCAPE, 0x01, 27), press('Y', 0x15, 25, LEFT_CTRL_PRESSED),
               press('Z', 0x2C, 26, LEFT_CTRL_PRESSED)})},
      {"Right and End at the end of the line", typed("abc"),
       joined({press(VK_RIGHT, 0x4D, 0, ENHANCED_KEY), press(VK_END, 0x4F, 0, ENHANCED_KEY)})},
      {"Backspace inside the line", joined({typed("abc"), press(VK_LEFT, 0x4B, 0, ENHANCED_KEY)}),
       joined({press(VK_BACK, 0x0E, '\b'), press('S', 0x1F, 19, LEFT_CTRL_PRESSED)})},
      {"keys without a character, Shift alone, a focus event", typed("abc"),
       joined({press(VK_UP, 0x48, 0, ENHANCED_KEY),
               press(VK_F1, 0x3B, 0),
               press(VK_DELETE, 0x53, 0, ENHANCED_KEY),
               press(VK_SHIFT, 0x2A, 0, SHIFT_PRESSED),
               {focus}})},
  };
  const auto callsFor = [this](const std::vector<INPUT_RECORD>& records) {
    FlushConsoleInputBuffer(input_);
    SetConsoleCursorPosition(output_, {0, 0});
    for (const INPUT_RECORD& record : records) pushInput(record);
    pushInput(keyRecord(true, VK_RETURN, 0x1C, '\r', 0));
    pushInput(keyRecord(false, VK_RETURN, 0x1C, '\r', 0));
    CountedOutputHost counted(*host_);
    ConsoleDevice device(counted);
    TextOutput standardOutput;
    TextInput standardInput;
    device.open(standardOutput, standardInput);
    counted.calls = 0;
    device.readLine();
    return counted.calls;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int without = callsFor(c.before);
    std::vector<INPUT_RECORD> with = c.before;
    with.insert(with.end(), c.nothing.begin(), c.nothing.end());
    EXPECT_EQ(callsFor(with), without);
    EXPECT_GT(without, 0);
  }
}

// wine's console reports Esc without its character; the device still takes it for Esc and
// erases the whole line.
TEST_F(Win32ConsoleHostTest, EscWithoutItsCharacterErasesTheLine) {
  SetConsoleCursorPosition(output_, {0, 0});
  for (const char character : std::string("abc")) {
    const WORD virtualKey = static_cast<WORD>(character - 'a' + 'A');
    pushInput(keyRecord(true, virtualKey, 0, character, 0));
    pushInput(keyRecord(false, virtualKey, 0, character, 0));
  }
  pushInput(keyRecord(true, VK_ESCAPE, 0x01, 0, 0));
  pushInput(keyRecord(false, VK_ESCAPE, 0x01, 0, 0));
  pushInput(keyRecord(true, 'X', 0x2D, 'x', 0));
  pushInput(keyRecord(false, 'X', 0x2D, 'x', 0));
  pushInput(keyRecord(true, VK_RETURN, 0x1C, '\r', 0));
  pushInput(keyRecord(false, VK_RETURN, 0x1C, '\r', 0));

  ConsoleDevice device(*host_);
  TextOutput standardOutput;
  TextInput standardInput;
  device.open(standardOutput, standardInput);
  const std::span<const uint8_t> line = device.readLine();

  EXPECT_EQ(std::string(line.begin(), line.end()), "x\r\n");
  EXPECT_EQ(characters(0, 0, 4), "x   ");
}

// Typed characters are stored and echoed as their bytes in code page 1251, whatever the
// console's input code page and the system's ANSI one; one that page lacks is no key. The
// console's code pages stay as they were.
TEST_F(Win32ConsoleHostTest, TypedCharactersAreTheBytesOfPage1251) {
  const std::string bytes = "\xC6\xE6\xDF\xFF";  // "ЖжЯя"
  std::wstring letters(bytes.size(), L'\0');
  ASSERT_EQ(
      MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                          letters.data(), static_cast<int>(letters.size())),
      4);
  const UINT inputCodePage = GetConsoleCP();
  const UINT outputCodePage = GetConsoleOutputCP();
  SetConsoleCursorPosition(output_, {0, 0});
  const auto pushCharacter = [this](WCHAR character) {
    for (const bool down : {true, false}) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
      record.Event.KeyEvent.wRepeatCount = 1;
      record.Event.KeyEvent.uChar.UnicodeChar = character;
      DWORD written = 0;
      WriteConsoleInputW(input_, &record, 1, &written);
    }
  };
  pushCharacter(letters[0]);
  pushCharacter(letters[1]);
  pushCharacter(0x4E00);  // a CJK ideograph: in no single-byte code page
  pushCharacter(letters[2]);
  pushCharacter(letters[3]);
  pushInput(keyRecord(true, VK_RETURN, 0x1C, '\r', 0));
  pushInput(keyRecord(false, VK_RETURN, 0x1C, '\r', 0));

  ConsoleDevice device(*host_);
  TextOutput standardOutput;
  TextInput standardInput;
  device.open(standardOutput, standardInput);
  const std::span<const uint8_t> line = device.readLine();

  EXPECT_EQ(std::string(line.begin(), line.end()), bytes + "\r\n");
  WCHAR shown[5] = {};
  DWORD read = 0;
  ReadConsoleOutputCharacterW(output_, shown, 5, {0, 0}, &read);
  EXPECT_EQ(std::wstring(shown, read), letters + L" ");
  EXPECT_EQ(GetConsoleCP(), inputCodePage);
  EXPECT_EQ(GetConsoleOutputCP(), outputCodePage);
}

// The device over the real console: its own wrapping and scrolling inside the window, by cell
// writes and ScrollConsoleScreenBufferA.
TEST_F(Win32ConsoleHostTest, DeviceWritesWrapsAndScrollsInsideTheWindow) {
  ConsoleDevice device(*host_);
  TextOutput standardOutput;
  TextInput standardInput;
  device.open(standardOutput, standardInput);
  device.clearWindow();
  const CONSOLE_SCREEN_BUFFER_INFO info = bufferInfo();
  const int16_t width = info.srWindow.Right - info.srWindow.Left + 1;
  const int16_t bottom = info.srWindow.Bottom;
  ASSERT_EQ(info.srWindow.Top, 0);

  const std::string first = "ab\ncd\r\n";
  device.writeText(first.data(), static_cast<int>(first.size()));
  EXPECT_EQ(characters(0, 0, 5), "ab   ");
  EXPECT_EQ(characters(0, 1, 5), "  cd ");

  // Down to the bottom row, then a character into its last cell: the window scrolls at once.
  SetConsoleCursorPosition(output_, {0, bottom});
  const std::string last = std::string(static_cast<size_t>(width - 1), '-') + "!";
  device.writeText(last.data(), static_cast<int>(last.size()));

  EXPECT_EQ(characters(0, 0, 5), "  cd ");
  EXPECT_EQ(characters(0, static_cast<int16_t>(bottom - 1), width), last);
  EXPECT_EQ(characters(0, bottom, width), std::string(static_cast<size_t>(width), ' '));
  EXPECT_EQ(bufferInfo().dwCursorPosition.X, 0);
  EXPECT_EQ(bufferInfo().dwCursorPosition.Y, bottom);
}

// A window one row high over the real console: ScrollConsoleScreenBufferA refuses the empty
// rectangle of rows below the top, so the device blanks the row itself, in its colours.
TEST_F(Win32ConsoleHostTest, DeviceBlanksAOneRowWindowAtEveryScroll) {
  const CONSOLE_SCREEN_BUFFER_INFO before = bufferInfo();
  const SMALL_RECT oneRow{0, 2, before.srWindow.Right, 2};
  ASSERT_TRUE(SetConsoleWindowInfo(output_, TRUE, &oneRow));
  ASSERT_EQ(bufferInfo().srWindow.Top, 2);
  ASSERT_EQ(bufferInfo().srWindow.Bottom, 2);
  const int16_t width = static_cast<int16_t>(oneRow.Right + 1);
  putText(0, 1, "above");
  putText(0, 3, "below");
  SetConsoleTextAttribute(output_, 0x1E);
  SetConsoleCursorPosition(output_, {0, 2});

  ConsoleDevice device(*host_);
  TextOutput standardOutput;
  TextInput standardInput;
  device.open(standardOutput, standardInput);
  const std::string text = "a first line\r\nxy";
  device.writeText(text.data(), static_cast<int>(text.size()));

  EXPECT_EQ(characters(0, 2, width), "xy" + std::string(static_cast<size_t>(width - 2), ' '));
  for (int16_t column = 0; column < width; ++column) {
    ASSERT_EQ(attributeAt(column, 2), 0x1E) << "column " << column;
  }
  EXPECT_EQ(characters(0, 1, 5), "above");
  EXPECT_EQ(characters(0, 3, 5), "below");
  EXPECT_EQ(bufferInfo().dwCursorPosition.X, 2);
  EXPECT_EQ(bufferInfo().dwCursorPosition.Y, 2);
}

// The host's trampoline hands a control event to the device's handler and passes its answer
// on: an event declined goes on to the handlers registered before, in the end to the
// platform's default action. (wine generates Ctrl+C events, not Ctrl+Break ones, for a
// console of the process's own.)
struct ControlEventWitness {
  HANDLE seen = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  uint32_t type = 0xFFFF;
  ~ControlEventWitness() { CloseHandle(seen); }
  void note(uint32_t controlType) {
    type = controlType;
    SetEvent(seen);
  }
  bool wasCalled() const { return WaitForSingleObject(seen, 20000) == WAIT_OBJECT_0; }
};
ControlEventWitness* deviceWitness = nullptr;
ControlEventWitness* backstopWitness = nullptr;

bool acceptControlEvent(uint32_t controlType) {
  deviceWitness->note(controlType);
  return true;
}
bool declineControlEvent(uint32_t controlType) {
  deviceWitness->note(controlType);
  return false;
}
// Registered before the host's handler, so called after it, and only when it declines.
BOOL WINAPI backstop(DWORD controlType) {
  backstopWitness->note(controlType);
  return TRUE;
}

TEST_F(Win32ConsoleHostTest, ControlHandlerGetsTheConsolesControlEvents) {
  ControlEventWitness device;
  deviceWitness = &device;
  host_->addControlHandler(acceptControlEvent);

  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));

  ASSERT_TRUE(device.wasCalled());
  EXPECT_EQ(device.type, static_cast<uint32_t>(CTRL_C_EVENT));
}

// A declined event ends the process by the default action, with no close: the host first puts
// back the output code page in force when the handler was added (the one open saved), and
// nothing else. (The backstop takes the event here, so that the test lives on.)
TEST_F(Win32ConsoleHostTest, ADeclinedControlEventPutsBackTheCodePageOfOpenAndNothingElse) {
  ControlEventWitness device, later;
  deviceWitness = &device;
  backstopWitness = &later;
  SetConsoleCtrlHandler(backstop, TRUE);
  ASSERT_TRUE(SetConsoleOutputCP(437));
  const DWORD mode = host_->inputMode() & ~ENABLE_PROCESSED_INPUT;
  host_->addControlHandler(declineControlEvent);
  host_->setInputMode(mode);
  ASSERT_TRUE(SetConsoleOutputCP(1251));  // as while the device waits for a line

  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));

  ASSERT_TRUE(device.wasCalled());
  ASSERT_TRUE(later.wasCalled());  // after the host's handler has returned
  EXPECT_EQ(GetConsoleOutputCP(), 437u);
  EXPECT_EQ(host_->inputMode(), mode);
}

TEST_F(Win32ConsoleHostTest, AControlEventTheHandlerDeclinesGoesOn) {
  ControlEventWitness device, later;
  deviceWitness = &device;
  backstopWitness = &later;
  SetConsoleCtrlHandler(backstop, TRUE);
  host_->addControlHandler(declineControlEvent);

  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));

  ASSERT_TRUE(device.wasCalled());
  ASSERT_TRUE(later.wasCalled());
  EXPECT_EQ(later.type, static_cast<uint32_t>(CTRL_C_EVENT));
}

}  // namespace
