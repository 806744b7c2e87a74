#include "win32/win32_console_host.h"

#include <algorithm>
#include <atomic>

namespace {

HANDLE standardOutputHandle() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

COORD coordOf(CellPosition cell) {
  return COORD{cell.column, cell.row};
}

SMALL_RECT smallRectOf(const CellRectangle& rectangle) {
  return SMALL_RECT{rectangle.left, rectangle.top, rectangle.right, rectangle.bottom};
}

// The device's control handler, and the output code page found when it was added.
// SetConsoleCtrlHandler wants a WINAPI routine; the trampoline below stands in for the device's
// function. The platform calls it on a thread of its own, while the program's thread may be
// anywhere (waiting for a key, most likely): it reads these two atomically, which takes no lock,
// and makes at most one console call, SetConsoleOutputCP, which the console serves from any
// thread. Nothing else is touched.
std::atomic<ConsoleControlHandler> controlHandler{nullptr};
std::atomic<UINT> codePageAtOpen{0};
static_assert(std::atomic<ConsoleControlHandler>::is_always_lock_free);
static_assert(std::atomic<UINT>::is_always_lock_free);

// An event the device declines goes on to the platform's default action, which ends the process
// at once: no close will put the output code page back, so it is put back here, and only it.
// (Without this a wait for a line, which holds code page 1251, would leave the console in it for
// whatever runs next in the window.)
BOOL WINAPI onControlEvent(DWORD controlType) {
  const ConsoleControlHandler handler = controlHandler.load();
  if (handler != nullptr && handler(controlType)) return TRUE;
  const UINT codePage = codePageAtOpen.load();
  if (codePage != 0) SetConsoleOutputCP(codePage);
  return FALSE;
}

// A console's input handle is a character device whose console mode can be read. A file or a
// pipe has no console mode; NUL is a character device, but has none either.
bool isConsoleInput(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) && GetFileType(handle) == FILE_TYPE_CHAR;
}

}  // namespace

Win32ConsoleHost::Win32ConsoleHost(const ConsoleInputCalls& calls)
    : calls_(calls),
      input_(GetStdHandle(STD_INPUT_HANDLE)),
      consoleInput_(isConsoleInput(input_)) {}

void Win32ConsoleHost::getScreenBufferInfo(ScreenBufferInfo& info) {
  CONSOLE_SCREEN_BUFFER_INFO raw{};
  if (!GetConsoleScreenBufferInfo(standardOutputHandle(), &raw)) return;
  info.window = {raw.srWindow.Left, raw.srWindow.Top, raw.srWindow.Right, raw.srWindow.Bottom};
  info.attributes = raw.wAttributes;
  info.cursor = {raw.dwCursorPosition.X, raw.dwCursorPosition.Y};
}

void Win32ConsoleHost::fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) {
  DWORD written = 0;
  FillConsoleOutputAttribute(standardOutputHandle(), attribute, length, coordOf(start), &written);
}

void Win32ConsoleHost::fillCharacter(uint8_t character, uint32_t length, CellPosition start) {
  DWORD written = 0;
  FillConsoleOutputCharacterA(standardOutputHandle(), static_cast<CHAR>(character), length,
                              coordOf(start), &written);
}

void Win32ConsoleHost::writeCharacter(uint8_t character, CellPosition cell) {
  const CHAR text = static_cast<CHAR>(character);
  DWORD written = 0;
  WriteConsoleOutputCharacterA(standardOutputHandle(), &text, 1, coordOf(cell), &written);
}

void Win32ConsoleHost::writeAttribute(uint16_t attribute, CellPosition cell) {
  const WORD cellAttribute = attribute;
  DWORD written = 0;
  WriteConsoleOutputAttribute(standardOutputHandle(), &cellAttribute, 1, coordOf(cell), &written);
}

void Win32ConsoleHost::writeCells(const uint8_t* characters, uint32_t length, CellPosition start,
                                  uint16_t attribute) {
  const HANDLE output = standardOutputHandle();
  DWORD written = 0;
  WriteConsoleOutputCharacterA(output, reinterpret_cast<const CHAR*>(characters), length,
                               coordOf(start), &written);
  FillConsoleOutputAttribute(output, attribute, length, coordOf(start), &written);
}

void Win32ConsoleHost::scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                                       CellPosition destination, uint8_t fillCharacter,
                                       uint16_t fillAttribute) {
  const SMALL_RECT scrollRect = smallRectOf(scroll);
  const SMALL_RECT clipRect = smallRectOf(clip);
  CHAR_INFO fill{};
  fill.Char.AsciiChar = static_cast<CHAR>(fillCharacter);
  fill.Attributes = fillAttribute;
  ScrollConsoleScreenBufferA(standardOutputHandle(), &scrollRect, &clipRect, coordOf(destination),
                             &fill);
}

void Win32ConsoleHost::setCursorPosition(CellPosition cell) {
  SetConsoleCursorPosition(standardOutputHandle(), coordOf(cell));
}

uint32_t Win32ConsoleHost::outputCodePage() {
  return GetConsoleOutputCP();
}

void Win32ConsoleHost::setOutputCodePage(uint32_t codePage) {
  SetConsoleOutputCP(codePage);
}

uint32_t Win32ConsoleHost::inputMode() {
  DWORD mode = 0;
  if (!GetConsoleMode(input_, &mode)) return 0;
  return mode;
}

void Win32ConsoleHost::setInputMode(uint32_t mode) {
  SetConsoleMode(input_, mode);
}

// The events held from the last batch while there are any, else the records the console has.
uint32_t Win32ConsoleHost::pendingInputEvents() {
  if (!consoleInput_) return bytes_.pending();
  const size_t held = records_.size() - nextRecord_;
  if (held > 0 || repeatsLeft_ > 0) {
    uint32_t events = repeatsLeft_;
    for (size_t i = nextRecord_; i < records_.size(); ++i) {
      const INPUT_RECORD& record = records_[i];
      const bool press = record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
      events += press ? std::max<uint32_t>(record.Event.KeyEvent.wRepeatCount, 1) : 1;
    }
    return events;
  }
  DWORD count = 0;
  if (!calls_.count(input_, &count)) return 0;
  return count;
}

// Like ReadConsoleInputW, the read waits until there is an event.
bool Win32ConsoleHost::readInputEvent(InputEvent& event) {
  if (!consoleInput_) {
    readBytes();
    return bytes_.take(event);
  }
  if (serveHeldEvent(event)) return true;
  if (!readBatch()) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!calls_.read(input_, &record, 1, &read) || read != 1) return false;
    records_.assign(1, record);
    nextRecord_ = 0;
  }
  return serveHeldEvent(event);
}

// The events held up to the first key pressed and released at once that only types its
// character, then the run of such keys as their bytes: the device echoes a run in one write.
ConsoleHost::Keys Win32ConsoleHost::takeKeys(InputEvent* events, uint32_t capacity, uint8_t* text,
                                             uint32_t textCapacity) {
  if (!consoleInput_) return ConsoleHost::takeKeys(events, capacity, text, textCapacity);
  if (repeatsLeft_ == 0 && nextRecord_ == records_.size() && !readBatch()) return {};
  Keys taken;
  uint8_t typed = 0;
  while (taken.events < capacity && !typedStroke(typed) && serveHeldEvent(events[taken.events])) {
    ++taken.events;
  }
  while (taken.textBytes < textCapacity && typedStroke(typed)) {
    text[taken.textBytes++] = typed;
    nextRecord_ += 2;
  }
  return taken;
}

// True when the next two records held are the press and the release of one key that only
// types its character (typesItsCharacter), whose byte is then `typed`.
bool Win32ConsoleHost::typedStroke(uint8_t& typed) const {
  if (repeatsLeft_ > 0 || records_.size() - nextRecord_ < 2) return false;
  const InputEvent press = inputEventOf(records_[nextRecord_]);
  if (press.type != InputEvent::Type::Key || !press.key.keyDown || press.key.repeatCount > 1 ||
      !typesItsCharacter(press.key)) {
    return false;
  }
  const INPUT_RECORD& next = records_[nextRecord_ + 1];
  const KEY_EVENT_RECORD& release = next.Event.KeyEvent;
  if (next.EventType != KEY_EVENT || release.bKeyDown ||
      release.wVirtualKeyCode != press.key.virtualKeyCode ||
      release.uChar.UnicodeChar != records_[nextRecord_].Event.KeyEvent.uChar.UnicodeChar) {
    return false;
  }
  typed = press.key.character;
  return true;
}

namespace {

// The press of a key whose character is CR, or Alt's release: the line may end there.
bool mayEndTheLine(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return false;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  return key.bKeyDown ? key.uChar.UnicodeChar == L'\r' : key.wVirtualKeyCode == VK_MENU;
}

}  // namespace

// One look at what waits and one read of it, up to the first record where the line may end.
// False when nothing waits.
bool Win32ConsoleHost::readBatch() {
  records_.resize(kRecordBatch);
  nextRecord_ = 0;
  DWORD peeked = 0;
  if (!calls_.peek(input_, records_.data(), kRecordBatch, &peeked) || peeked == 0) {
    records_.clear();
    return false;
  }
  DWORD wanted = peeked;
  for (DWORD i = 0; i < peeked; ++i) {
    if (mayEndTheLine(records_[i])) {
      wanted = i + 1;
      break;
    }
  }
  DWORD read = 0;
  if (!calls_.read(input_, records_.data(), wanted, &read)) read = 0;
  records_.resize(read);
  if (read == 0) return false;
  INPUT_RECORD& last = records_.back();
  if (mayEndTheLine(last) && last.Event.KeyEvent.bKeyDown && last.Event.KeyEvent.wRepeatCount > 1) {
    keepTheRestOfARepeatedPress(last);
    last.Event.KeyEvent.wRepeatCount = 1;
  }
  return true;
}

// The presses of `record` after its first go back to the console, before the records that came
// after it, which are taken and written back behind them.
void Win32ConsoleHost::keepTheRestOfARepeatedPress(INPUT_RECORD record) {
  record.Event.KeyEvent.wRepeatCount = static_cast<WORD>(record.Event.KeyEvent.wRepeatCount - 1);
  std::vector<INPUT_RECORD> back(1, record);
  DWORD waiting = 0;
  if (calls_.count(input_, &waiting) && waiting > 0) {
    back.resize(1 + waiting);
    DWORD read = 0;
    if (!calls_.read(input_, back.data() + 1, waiting, &read)) read = 0;
    back.resize(1 + read);
  }
  DWORD written = 0;
  calls_.write(input_, back.data(), static_cast<DWORD>(back.size()), &written);
}

// The next press of a repeated key, else the next record held; false when none is held.
bool Win32ConsoleHost::serveHeldEvent(InputEvent& event) {
  if (repeatsLeft_ > 0) {
    event = repeated_;
    --repeatsLeft_;
    return true;
  }
  if (nextRecord_ == records_.size()) return false;
  event = inputEventOf(records_[nextRecord_++]);
  if (event.type != InputEvent::Type::Key) return true;
  if (event.key.keyDown && event.key.repeatCount > 1) {
    repeatsLeft_ = static_cast<uint16_t>(event.key.repeatCount - 1);
    repeated_ = event;
    repeated_.key.repeatCount = 1;
  }
  event.key.repeatCount = 1;
  return true;
}

// One trampoline serves one device: a later handler takes the place of the earlier one. The
// device adds its handler at open, after noting the output code page and before anything
// switches it, so the page in force now is the one its close puts back.
void Win32ConsoleHost::addControlHandler(ConsoleControlHandler handler) {
  codePageAtOpen.store(GetConsoleOutputCP());
  controlHandler.store(handler);
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void Win32ConsoleHost::pause() {
  if (repeatsLeft_ > 0 || nextRecord_ < records_.size()) return;
  if (!consoleInput_) {
    readBytes();
    return;
  }
  // A handle that cannot be waited on falls back on the pause of 1 ms.
  if (WaitForSingleObject(input_, INFINITE) == WAIT_FAILED) Sleep(1);
}

// Reads until an event is waiting. A read blocks until bytes arrive and returns what there is,
// so a pipe whose writer is still at work is waited on, not polled. A read of nothing is the
// end of input (a pipe whose writer closed it, the end of a file, NUL), and so is a read that
// fails; after the end every call gives an Enter at once. Every round either reads bytes or
// queues an Enter, so the loop ends.
void Win32ConsoleHost::readBytes() {
  while (bytes_.pending() == 0) {
    uint8_t chunk[kByteChunk];
    DWORD read = 0;
    if (!bytes_.ended() && ReadFile(input_, chunk, kByteChunk, &read, nullptr) && read > 0) {
      bytes_.feed(chunk, read);
    } else {
      bytes_.finish();
    }
  }
}

InputEvent inputEventOf(const INPUT_RECORD& record, UINT codePage) {
  InputEvent event;
  if (record.EventType != KEY_EVENT) return event;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  event.type = InputEvent::Type::Key;
  event.key.keyDown = key.bKeyDown != FALSE;
  event.key.repeatCount = key.wRepeatCount;
  event.key.virtualKeyCode = key.wVirtualKeyCode;
  event.key.virtualScanCode = key.wVirtualScanCode;
  event.key.character = characterByteOf(key.uChar.UnicodeChar, codePage);
  event.key.controlKeyState = key.dwControlKeyState;
  return event;
}

uint8_t characterByteOf(WCHAR character, UINT codePage) {
  if (character == 0) return 0;
  char byte = 0;
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &character, 1, &byte, 1,
                                         nullptr, &usedDefault);
  if (length != 1 || usedDefault) return 0;
  return static_cast<uint8_t>(byte);
}
