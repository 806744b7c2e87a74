#include "win32/win32_console_host.h"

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
// (Without this a wait for a line, which holds the ANSI code page, would leave the console in
// it for whatever runs next in the window.)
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

Win32ConsoleHost::Win32ConsoleHost()
    : input_(GetStdHandle(STD_INPUT_HANDLE)), consoleInput_(isConsoleInput(input_)) {}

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

uint32_t Win32ConsoleHost::ansiCodePage() {
  return GetACP();
}

uint32_t Win32ConsoleHost::inputMode() {
  DWORD mode = 0;
  if (!GetConsoleMode(input_, &mode)) return 0;
  return mode;
}

void Win32ConsoleHost::setInputMode(uint32_t mode) {
  SetConsoleMode(input_, mode);
}

uint32_t Win32ConsoleHost::pendingInputEvents() {
  if (!consoleInput_) return repeatsLeft_ + bytes_.pending();
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(input_, &count)) return repeatsLeft_;
  return repeatsLeft_ + count;
}

// Like ReadConsoleInputW, the read of input that is no console waits until there is an event.
// The presses of a repeated key are served before the next record is read; every event served
// is one press or one release.
bool Win32ConsoleHost::readInputEvent(InputEvent& event) {
  if (repeatsLeft_ > 0) {
    event = repeated_;
    --repeatsLeft_;
    return true;
  }
  if (!readNextEvent(event)) return false;
  if (event.type != InputEvent::Type::Key) return true;
  if (event.key.keyDown && event.key.repeatCount > 1) {
    repeatsLeft_ = static_cast<uint16_t>(event.key.repeatCount - 1);
    repeated_ = event;
    repeated_.key.repeatCount = 1;
  }
  event.key.repeatCount = 1;
  return true;
}

bool Win32ConsoleHost::readNextEvent(InputEvent& event) {
  if (!consoleInput_) {
    readBytes();
    return bytes_.take(event);
  }
  INPUT_RECORD record{};
  DWORD read = 0;
  if (!ReadConsoleInputW(input_, &record, 1, &read) || read != 1) return false;
  event = inputEventOf(record);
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
  if (repeatsLeft_ > 0) return;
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
