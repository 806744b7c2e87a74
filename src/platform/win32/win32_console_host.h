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
//
// Console input is read in batches: one PeekConsoleInputW looks at what waits (up to
// kRecordBatch records), one ReadConsoleInputW takes exactly those up to and including the first
// that may end the line (the press of a key whose character is CR, or Alt's release, which may
// deliver a code composed on the keypad); everything after it stays in the console's queue for
// the next program. Every console call is a round trip to the console's server: a paste of a
// megabyte costs two calls a batch, not two a key.
//
// A key event may stand for several presses of its key: the console merges the repeats of a key
// held down into one event with their number (wRepeatCount). The host serves each press as an
// event of its own, from the record it holds, so that the device's key table acts on every one of
// them without a console call. A repeated press that may end the line is served once; its other
// presses cannot stay where they were (the console only appends), so they are written back
// before the records that followed it, which are taken and written back with them, in order: of
// what the next program reads, only a key typed in those microseconds comes first.

#include <vector>

#include "console/console_host.h"
#include "win32/byte_input.h"
#include "win32/windows_api.h"

// The console calls that read the input, kernel32's unless a test counts them.
struct ConsoleInputCalls {
  decltype(&PeekConsoleInputW) peek = PeekConsoleInputW;
  decltype(&ReadConsoleInputW) read = ReadConsoleInputW;
  decltype(&WriteConsoleInputW) write = WriteConsoleInputW;
  decltype(&GetNumberOfConsoleInputEvents) count = GetNumberOfConsoleInputEvents;
};

class Win32ConsoleHost final : public ConsoleHost {
 public:
  explicit Win32ConsoleHost(const ConsoleInputCalls& calls = {});

  void getScreenBufferInfo(ScreenBufferInfo& info) override;
  void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) override;
  void fillCharacter(uint8_t character, uint32_t length, CellPosition start) override;
  void writeCharacter(uint8_t character, CellPosition cell) override;
  void writeAttribute(uint16_t attribute, CellPosition cell) override;
  // A run in two calls, its characters and its attribute, whatever its length: every console
  // call is a round trip to the console's server (under wine the report's run 0.24 s -> 0.08 s).
  void writeCells(const uint8_t* characters, uint32_t length, CellPosition start,
                  uint16_t attribute) override;
  void scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                       CellPosition destination, uint8_t fillCharacter,
                       uint16_t fillAttribute) override;
  void setCursorPosition(CellPosition cell) override;

  uint32_t outputCodePage() override;
  void setOutputCodePage(uint32_t codePage) override;

  uint32_t inputMode() override;
  void setInputMode(uint32_t mode) override;

  // The presses still to serve of a repeated key count as events waiting.
  uint32_t pendingInputEvents() override;
  bool readInputEvent(InputEvent& event) override;

  // The handler is called on a thread of the platform's. When it declines the event (the
  // platform's default action will then end the process at once, with no close), the output
  // code page in force when it was added is put back first.
  void addControlHandler(ConsoleControlHandler handler) override;

  // Waits on the input handle until an input event is there, instead of sleeping 1 ms and
  // looking again: the thread sleeps while the user does nothing, and is woken by the first
  // event. (A console that delivers key events only to a thread waiting on its input, as wine's
  // terminal console does, gets them to the device too.) Input that is no console is read
  // instead, until there is a key.
  void pause() override;

  // Up to `capacity` events of those read, a repeated press as that many, then a run of keys that
  // only type their character as their bytes; reads a batch first when none is held.
  Keys takeKeys(InputEvent* events, uint32_t capacity, uint8_t* text,
                uint32_t textCapacity) override;

  // Bytes read from input that is no console at a time.
  static constexpr DWORD kByteChunk = 256;
  // Console input records looked at and read at a time.
  static constexpr DWORD kRecordBatch = 4096;

 private:
  bool readBatch();
  void keepTheRestOfARepeatedPress(INPUT_RECORD record);
  bool serveHeldEvent(InputEvent& event);
  bool typedStroke(uint8_t& typed) const;
  void readBytes();

  const ConsoleInputCalls calls_;
  HANDLE input_;                       // the standard input handle, taken once
  const bool consoleInput_;            // the handle is a console's input, decided once
  ByteInput bytes_;                    // the keys of input that is no console
  std::vector<INPUT_RECORD> records_;  // the batch read last
  size_t nextRecord_ = 0;              // the first of records_ not yet served
  uint16_t repeatsLeft_ = 0;           // presses of the record before it still to serve
  InputEvent repeated_;                // one press of that record
};

// The code page of the program's texts and of the bytes it stores for typed characters.
constexpr UINT kTextCodePage = 1251;

// An input record read by ReadConsoleInputW as the device sees it: key events with their fields,
// everything else (mouse, focus, menu, buffer size) as an event without a key. The character is
// the event's UTF-16 character as a byte of `codePage` (characterByteOf).
InputEvent inputEventOf(const INPUT_RECORD& record, UINT codePage = kTextCodePage);

// A UTF-16 character as its byte in a single-byte code page; 0 (no byte) for a character the
// code page lacks, which is never replaced by a look-alike (no best fit) or by the default
// character.
//
// Typed characters must be the bytes of code page 1251, in which the device stores and echoes
// them, whatever the system's ANSI code page. The console's "A" input functions give them in its
// input code page instead (866 on a Russian system), and under wine every Cyrillic letter would
// echo as some other character; the console's code pages are left as they are.
uint8_t characterByteOf(WCHAR character, UINT codePage);
