#pragma once

// The console host of a Unix system: a console of the host's own made over a POSIX terminal.
// See terminal_host.cpp for what it sends to the terminal and why.
//
// Keyboard bytes come in through session/ (raw mode, the keys typed before it, the signals
// that undo it) and input/ (the key decoder) to the key events of output/keys, for the device.
// The device's cells, kept in the screen buffer of output/cells, go through display/ (each
// byte's glyph, the renderer's escape sequences) to the terminal, one write() a frame. Both
// sides take characters through encoding/, the terminal's own encoding.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/screen_buffer.h"
#include "console/console_host.h"
#include "display/cell_glyph.h"
#include "display/screen_renderer.h"
#include "encoding/terminal_encoding.h"
#include "input/key_decoder.h"
#include "keys/key_event_queue.h"
#include "session/keyboard_modes.h"

class TerminalHost final : public ConsoleHost, private KeySink {
 public:
  // The output code page at open, as on a Russian console.
  static constexpr uint32_t kStartOutputCodePage = 866;
  // ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT, a console's input mode.
  static constexpr uint32_t kStartInputMode = 0x0007;
  // How long the rest of an escape sequence may take before a lone Esc counts as the Esc key.
  static constexpr std::chrono::milliseconds kEscapeWait{50};
  // How long the host waits for the terminal's answer to the query that follows the release of
  // the keyboard's modes (keyboard_modes.h).
  static constexpr std::chrono::milliseconds kAnswerWait{500};
  // How long a frame waits for a terminal that takes no more bytes before it is given up.
  static constexpr int kStalledWriteMilliseconds = 1000;
  // The most bytes one read of the keyboard takes before the device has the keys they make.
  static constexpr int kReadBatch = 128;

  // The console on standard input and standard output, in the locale's encoding.
  TerminalHost();
  // The console on the given descriptors, in the given terminal encoding; on a dumb terminal
  // (a teletype) no escape sequence is sent.
  TerminalHost(int inputFd, int outputFd, std::string_view terminalCodeset, bool dumb = false);
  // True when the environment declares the terminal dumb (TERM=dumb).
  static bool dumbTerminal();
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Shows what is pending and puts back the terminal settings the host changed. Safe to call
  // more than once; afterwards the host shows and reads nothing.
  void close();
  // Sends the terminal what it does not show yet (before others write to it: the failure
  // report). Frames otherwise go out when the program waits for a key.
  void flush();

  // ---- ConsoleHost ----
  void getScreenBufferInfo(ScreenBufferInfo& info) override;
  void fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) override;
  void fillCharacter(uint8_t character, uint32_t length, CellPosition start) override;
  void writeCharacter(uint8_t character, CellPosition cell) override;
  void writeAttribute(uint16_t attribute, CellPosition cell) override;
  void writeCells(const uint8_t* characters, uint32_t length, CellPosition start,
                  uint16_t attribute) override;
  void fillRows(const CellRectangle& area, uint8_t character, uint16_t attribute) override;
  void scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                       CellPosition destination, uint8_t fillCharacter,
                       uint16_t fillAttribute) override;
  void setCursorPosition(CellPosition cell) override;
  uint32_t outputCodePage() override { return outputCodePage_; }
  void setOutputCodePage(uint32_t codePage) override {
    outputCodePage_ = codePage;
    glyphs_ = &CodePage::cellGlyphs(codePage);
  }
  uint32_t inputMode() override;
  void setInputMode(uint32_t mode) override;
  uint32_t pendingInputEvents() override;
  bool readInputEvent(InputEvent& event) override;
  Keys takeKeys(InputEvent* events, uint32_t capacity, uint8_t* text,
                uint32_t textCapacity) override;
  void addControlHandler(ConsoleControlHandler handler) override;
  void pause() override;

 private:
  using Clock = std::chrono::steady_clock;

  // What opening found: the session begun, and the window (0 × 0: standard output is no
  // terminal).
  struct Opening {
    bool keysRaw = false;
    bool watching = false;
    TerminalSize window;
  };
  static Opening startSession(int inputFd, int outputFd, bool dumb);
  TerminalHost(int inputFd, int outputFd, std::string_view terminalCodeset, bool dumb,
               Opening opening);

  TerminalSize currentSize() const;
  void show();
  void addNextFrame(std::string& bytes);
  void writeToTerminal(const std::string& bytes);
  void readInput(int timeoutMilliseconds);
  void readBytes();
  void noteWaitingBytes(int least);
  void waitForForeground();
  void expireEscapeIfDue();
  void endOfInput();
  void take(const KeyEvent& key, KeyMotion motion) override;  // KeySink: each key decoded
  void takeOtherKey(const KeyEvent& key, KeyMotion motion);
  void giveUpModesAndAsk();
  void readToTheAnswer();
  void signalOnceTheModesAreGivenUp();
  int millisecondsUntilEscapeExpires() const;

  const int inputFd_;
  const int outputFd_;
  const bool showing_;    // standard output is a terminal: cells are shown
  const bool dumb_;       // the terminal is a teletype: no escape sequences
  const bool keysRaw_;    // standard input is a terminal in raw mode
  const bool watching_;   // keys come from elsewhere: the session only follows the terminal
  int frameFd_ = -1;      // the output terminal opened again, non-blocking, for the frames
  bool stalled_ = false;  // a frame was given up on a terminal that took no more bytes
  bool closed_ = false;
  bool drawn_ = false;           // a cell was changed since open: the terminal shows the grid
  TerminalEncoding encoding_;    // the terminal's encoding, for showing and for typed keys
  const TerminalSize openSize_;  // the window captured at open; it never changes
  ScreenBuffer grid_;            // the cells of the window
  CellPosition cursor_;          // the console's cursor
  ScreenRenderer renderer_;      // what the terminal shows, and how to change it
  TerminalSize shownSize_;       // the terminal's size at the last frame
  uint32_t outputCodePage_ = kStartOutputCodePage;
  const CodePage::GlyphTable* glyphs_ = &CodePage::cellGlyphs(kStartOutputCodePage);
  std::string frame_;  // the bytes of the frame being sent, reused
  uint32_t inputMode_ = kStartInputMode;
  KeyDecoder decoder_;
  KeyEventQueue keys_{kReadBatch};  // key events read and not yet taken; the end of input
  int unreadBytes_ = 0;             // bytes the terminal holds that are known to be there
  bool lineMayEnd_ = false;         // the last key read may end the line: reading stops there
  // The modes were given up with the query for kitty's flags, after that many answers to it.
  std::optional<uint32_t> answersBeforeQuery_;
  bool awaitingAnswer_ = false;           // bytes are read one at a time up to the answer
  bool readSinceWait_ = false;            // bytes were read since the last pause
  KeyboardModes::SignalKeys signalKeys_;  // the terminal's signal characters, while raw
  Clock::time_point escapeDeadline_{};    // when a waiting Esc becomes the Esc key
  int pendingSignal_ = 0;  // the signal of a signal key sent as a sequence, not yet raised
};
