#pragma once

// The console host of Windows: every operation of ConsoleHost is the kernel32 call of the same
// meaning, made once, with its result left unexamined (a query that fails leaves its record as
// it was).
//
// The standard output handle is asked for anew at every output operation, so output follows
// standard output wherever it is pointed; the standard input handle is taken once, when the
// host is made.
//
// Whether standard input is a console is also decided then. When it is not (a pipe, a file,
// NUL), no console call could ever report a key and a wait on the handle would end at once, so
// the device would spin for ever. Its bytes are then read as typed keys instead (ByteInput):
// the input operations serve the events made of them, and the pause reads the next bytes,
// blocking until some arrive or the input ends.

#include "output/console_host.h"
#include "output/byte_input.h"
#include "platform/win32/windows_api.h"

class Win32ConsoleHost final : public ConsoleHost {
 public:
  Win32ConsoleHost();

  void getScreenBufferInfo(ScreenBufferInfo& info) override;
  void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) override;
  void fillCharacter(uint8_t character, uint32_t length, CellPosition start) override;
  void writeCharacter(uint8_t character, CellPosition cell) override;
  void writeAttribute(uint16_t attribute, CellPosition cell) override;
  void scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                       CellPosition destination, uint8_t fillCharacter,
                       uint16_t fillAttribute) override;
  void setCursorPosition(CellPosition cell) override;

  uint32_t outputCodePage() override;
  void setOutputCodePage(uint32_t codePage) override;
  uint32_t ansiCodePage() override;

  uint32_t inputMode() override;
  void setInputMode(uint32_t mode) override;

  uint32_t pendingInputEvents() override;
  bool readInputEvent(InputEvent& event) override;

  void addControlHandler(ConsoleControlHandler handler) override;

  // Waits up to 1 ms on the input handle instead of sleeping: a console that delivers key
  // events only to a thread waiting on its input (wine's terminal console does so) then
  // still gets them to the device, and a real console ends the wait as soon as a key arrives.
  // Input that is no console is read instead, until there is a key.
  void pause() override;

  // Bytes read from input that is no console at a time.
  static constexpr DWORD kByteChunk = 256;

 private:
  void readBytes();

  HANDLE input_;             // the standard input handle, taken once
  const bool consoleInput_;  // the handle is a console's input, decided once
  ByteInput bytes_;          // the keys of input that is no console
};

// An input record as the device sees it: key events with their fields, everything else (mouse,
// focus, menu, buffer size) as an event without a key. The character is the byte of
// uChar.AsciiChar, whose type is signed: bytes above 127 must not become negative.
InputEvent inputEventOf(const INPUT_RECORD& record);
