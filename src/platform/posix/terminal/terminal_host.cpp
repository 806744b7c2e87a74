// The console host over a POSIX terminal. The host keeps the console's screen buffer itself
// (a grid of cells the size of the terminal at open), reads key presses out of the terminal's
// input, and shows the grid by sending the terminal the difference between what it shows and
// what the grid holds, once each time the program waits for a key, in one write().
//
// The console it makes: the window is the terminal's size at open and stays so when the terminal
// is resized (a smaller terminal shows the part of the window that holds the cursor); every cell
// reads attribute 0x07, drawn in the terminal's default colours. The output code page starts at
// 866, as on a Russian console, the ANSI code page is 1251; each byte becomes its character by the
// output code page in force when it is written, and is shown in the locale's encoding. Raw mode
// begins when the host is made (in the foreground; see job control below); the input mode (0x7
// at the start) only decides whether Ctrl+C interrupts.
//
// Escape sequences sent to the terminal, and why. The fewer kinds, the more terminals follow;
// these are all VT100/VT220 and ECMA-48, understood by every terminal (and tmux, screen, the
// Linux console) in use today, so terminfo is not consulted.
//
//   ESC [ H, ESC [ J     CUP to the top left, then ED: erase the screen. Sent by the first frame
//                        (the program's first act is to clear the window) and after the terminal
//                        was resized, another program drew on it while we were stopped, the part
//                        of the window it shows moved, or a frame did not reach it whole.
//   ESC [ r ; c H        CUP: put the cursor on row r, column c (ESC [ r H for the left column).
//   ESC [ n A, B, C, D   CUU, CUD, CUF, CUB: move the cursor n rows or columns, when shorter than
//                        CUP. CR, LF (only in the left column, where it means the same with or
//                        without the terminal's CR LF output translation) and BS move it too.
//   ESC [ K              EL: erase from the cursor to the end of the row, for a row's blank tail.
//   ESC [ n M            DL: delete n rows at the top. This is how the window scrolls: the rows
//                        below move up and blank rows come in at the bottom, and unlike a line
//                        feed on the last row it puts nothing into the terminal's scroll-back.
//   ESC [ ? 7 l, ESC [ ? 7 h
//                        DECAWM off and on again, around the one character written into the
//                        bottom right cell, so that no terminal scrolls on it. Both go in the
//                        same write; should a write stop between them, the next frame begins
//                        with ESC [ ? 7 h, so the terminal is not left without automatic wrapping.
//   ESC [ m              SGR 0: the terminal's default colours, which show the attribute 0x07.
//                        Sent once before the first erase. Other attributes would be drawn with
//                        ESC [ 0 ; 3x/9x ; 4x/10x m; the program never uses them.
//
// With TERM=dumb (Emacs's shell, a log viewer) none of these is sent: the rows go out as lines
// in order, and the cursor moves by CR, LF and BS only (screen_renderer.h); nor is the keyboard
// asked for its modes.
//
// After a character in the last column the cursor is always placed with CUP: a terminal that
// is waiting to wrap reports and moves its cursor from the wrong cell. The normal screen is
// used, not the alternate one, so that the report stays visible after the program has ended.
// Nothing is asked of the terminal's screen (no cursor position report): the host knows its
// cursor. Its keyboard is asked, with raw mode, for the modes in which every key is told apart
// (keyboard_modes.h, kitty_keys.h); terminals that do not know them ignore the request. Where
// the keys and the screen are one terminal, the request goes out with the first frame and the
// release with the last, so that a whole run is two writes.
//
// Input: raw mode (terminal_session.h), poll() and read() on standard input, the bytes decoded
// by KeyDecoder. The host reads one byte at a time and only while the device asks for a key:
// the kernel cannot take back what was read, so the bytes typed after the Enter that ends the
// line stay with the terminal for whatever reads it next (the shell). How many bytes are
// waiting is asked once (FIONREAD) after each wait; that many are read without another wait.
// Where the terminal speaks kitty's protocol, the modes are given up and the flags asked for as
// soon as the Enter's press is read, and close() reads up to the answer, and no further
// (keyboard_modes.h). pause() waits in poll() without a time-out while nothing is pending, on
// the session's signals too: a key, a resize, a continue or a stalled terminal that takes bytes
// again ends the wait at once, and an ending or stopping signal takes its course there. While a
// lone Esc waits for the rest of a sequence it waits only until kEscapeWait after the last byte,
// then the Esc is the Esc key.
//
// Job control. While the process group is not the terminal's foreground group (started with
// &, or continued with bg) the terminal is the shell's: nothing is drawn, no key is read and
// raw mode is not in force. Whenever standard output is a terminal the session follows it,
// whatever standard input is: a continue repaints the whole window, resizes are followed. When
// pause() would wait for a key there, the group stops with SIGTTIN, as any program reading its
// terminal in the background does ("Stopped (tty input)"). Brought to the foreground (fg continues
// it) the host enters raw mode and repaints the whole window, so that a program started in the
// background runs as one started in the foreground. Where that stop is not possible (SIGTTIN
// ignored, an orphaned group) it looks again every second.
//
// Redirections. Standard output no terminal: the screen queries fail and every cell operation
// does nothing; nothing is written. Standard input no terminal: its bytes are typed keys, CR and
// LF are Enter (CR LF one Enter), and its end is an Enter, again for every later wait, so that
// a line is always finished; the terminal's settings are then left as they are.

#include "terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "display/cell_glyph.h"
#include "session/terminal_session.h"
#include "session/typed_ahead.h"
#include "session/write_all.h"

namespace {

constexpr TerminalSize kUsualSize{24, 80};  // for a terminal that does not tell its size
constexpr int kLargestSide = 1000;          // rows or columns of the grid at most
constexpr uint8_t kEnterByte = 13;          // the byte of Enter, which may end the line

// The terminal's size as it tells it, each side at most kLargestSide (0 for a side it does not
// tell); false where `fd` is no terminal.
bool askSize(int fd, TerminalSize& size) {
  winsize told{};
  if (ioctl(fd, TIOCGWINSZ, &told) != 0) return false;
  size = {std::min<int>(told.ws_row, kLargestSide), std::min<int>(told.ws_col, kLargestSide)};
  return true;
}

// The terminal's size, or nothing (0 × 0) when it cannot be had.
TerminalSize sizeOf(int fd) {
  TerminalSize size{};
  if (!askSize(fd, size) || size.rows == 0 || size.columns == 0) return {};
  return size;
}

// The window at open: the terminal's size (the usual one where it tells none), or nothing
// (0 × 0) where `fd` is no terminal. One ioctl tells both.
TerminalSize windowAtOpen(int fd) {
  TerminalSize size{};
  if (!askSize(fd, size)) return {};
  return size.rows == 0 || size.columns == 0 ? kUsualSize : size;
}

// The terminal of `fd` opened again, non-blocking and write-only: a description of the host's
// own, so that the flag leaves the shell's alone. -1 where it cannot be opened again.
int openNonBlocking(int fd) {
#if defined(__linux__)
  char path[32] = "/proc/self/fd/";
  *std::to_chars(path + std::strlen(path), path + sizeof path - 1, fd).ptr = '\0';
#else
  char path[256];
  if (ttyname_r(fd, path, sizeof path) != 0) return -1;
#endif
  return open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool sameTerminal(int one, int other) {
  struct stat first {};
  struct stat second {};
  return fstat(one, &first) == 0 && fstat(other, &second) == 0 && S_ISCHR(first.st_mode) &&
         S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

}  // namespace

// The session first, then the window: a resize after the session began is noted by it. The
// keyboard's modes are asked for as the screen allows: not at all on a dumb terminal, with the
// frames where the screen is the keys' terminal.
TerminalHost::Opening TerminalHost::startSession(int inputFd, int outputFd, bool dumb) {
  using Sending = KeyboardModes::Sending;
  KeyboardModes::setSending(dumb                              ? Sending::Never
                            : sameTerminal(inputFd, outputFd) ? Sending::WithFrames
                                                              : Sending::AtOnce);
  Opening opening;
  opening.keysRaw = TerminalSession::enter(inputFd, true);
  opening.watching = !opening.keysRaw && TerminalSession::watch(outputFd);
  opening.window = windowAtOpen(outputFd);
  return opening;
}

TerminalHost::TerminalHost()
    : TerminalHost(STDIN_FILENO, STDOUT_FILENO, TerminalEncoding::localeCodeset(), dumbTerminal()) {
}

bool TerminalHost::dumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

// Keys are read raw when standard input is a terminal that takes raw mode; from anything else
// (or a terminal that refuses) lines end as in a file. Processed input is on at the start.
TerminalHost::TerminalHost(int inputFd, int outputFd, std::string_view terminalCodeset, bool dumb)
    : TerminalHost(inputFd, outputFd, terminalCodeset, dumb,
                   startSession(inputFd, outputFd, dumb)) {}

TerminalHost::TerminalHost(int inputFd, int outputFd, std::string_view terminalCodeset, bool dumb,
                           Opening opening)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      showing_(opening.window.rows > 0),
      dumb_(dumb),
      keysRaw_(opening.keysRaw),
      watching_(opening.watching),
      encoding_(terminalCodeset),
      openSize_(showing_ ? opening.window : TerminalSize{1, 1}),
      grid_(openSize_.rows, openSize_.columns),
      renderer_(encoding_, openSize_.rows, openSize_.columns,
                dumb ? ScreenRenderer::Terminal::Dumb : ScreenRenderer::Terminal::Video),
      shownSize_(openSize_),
      inputMode_(keysRaw_ || isatty(inputFd) == 1 ? kStartInputMode : 0),
      decoder_(encoding_,
               keysRaw_ ? KeyDecoder::LineEnds::Terminal : KeyDecoder::LineEnds::Stream) {
  if (showing_) frameFd_ = openNonBlocking(outputFd);
}

TerminalHost::~TerminalHost() {
  close();
}

// The last frame gives the keyboard's modes up, where they went with the frames and the Enter
// has not done so already; a terminal that answered the query for kitty's flags is asked again,
// and what it sent before the answer (the keys typed as the line ended, still encoded) is read
// and dropped.
void TerminalHost::close() {
  if (closed_) return;
  if (showing_ && TerminalSession::inForeground()) {
    frame_.clear();
    if (drawn_) {
      addNextFrame(frame_);
      frame_ += renderer_.restoreColours();
    }
    if (KeyboardModes::takeReleaseForFrame()) {
      frame_ += KeyboardModes::kRelease;
      if (keysRaw_ && decoder_.flagsAnswers() > 0) {
        frame_ += KeyboardModes::kAskFlags;
        answersBeforeQuery_ = decoder_.flagsAnswers();
      }
    }
    if (!frame_.empty()) writeToTerminal(frame_);
  }
  readToTheAnswer();
  if (keysRaw_ || watching_) TerminalSession::leave();
  if (frameFd_ >= 0) ::close(frameFd_);
  frameFd_ = -1;
  closed_ = true;
}

// ---- The screen buffer ----

void TerminalHost::getScreenBufferInfo(ScreenBufferInfo& info) {
  if (!showing_) return;
  info.window = {0, 0, static_cast<int16_t>(openSize_.columns - 1),
                 static_cast<int16_t>(openSize_.rows - 1)};
  info.attributes = kDefaultAttribute;
  info.cursor = cursor_;
}

void TerminalHost::writeCells(const uint8_t* characters, uint32_t length, CellPosition start,
                              uint16_t attribute) {
  if (!showing_) return;
  const CodePage::GlyphTable& glyphs = *glyphs_;
  drawn_ = true;
  if (length == 1) {
    grid_.writeCell(start, glyphs[characters[0]], attribute);
  } else {
    grid_.writeCells(start, characters, length, attribute,
                     [&glyphs](uint8_t byte) { return glyphs[byte]; });
  }
}

void TerminalHost::fillRows(const CellRectangle& area, uint8_t character, uint16_t attribute) {
  if (!showing_) return;
  grid_.fillRows(area, Cell{(*glyphs_)[character], attribute});
  drawn_ = true;
}

void TerminalHost::fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) {
  if (!showing_) return;
  grid_.fillAttribute(attribute, length, start);
  drawn_ = true;
}

void TerminalHost::fillCharacter(uint8_t character, uint32_t length, CellPosition start) {
  if (!showing_) return;
  grid_.fillCharacter((*glyphs_)[character], length, start);
  drawn_ = true;
}

void TerminalHost::writeCharacter(uint8_t character, CellPosition cell) {
  if (!showing_) return;
  grid_.setCharacter(cell, (*glyphs_)[character]);
  drawn_ = true;
}

void TerminalHost::writeAttribute(uint16_t attribute, CellPosition cell) {
  if (!showing_) return;
  grid_.setAttribute(cell, attribute);
  drawn_ = true;
}

void TerminalHost::scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                                   CellPosition destination, uint8_t fillCharacter,
                                   uint16_t fillAttribute) {
  if (!showing_) return;
  const Cell fill{(*glyphs_)[fillCharacter], fillAttribute};
  grid_.scroll(scroll, clip, destination, fill);
  drawn_ = true;
}

// What the device changed is shown when it waits for a key (pause), not at every cursor move:
// one frame, one write, for all it did since the last wait.
void TerminalHost::setCursorPosition(CellPosition cell) {
  if (!showing_) return;
  if (grid_.contains(cell.row, cell.column)) cursor_ = cell;
}

// ---- Showing ----

TerminalSize TerminalHost::currentSize() const {
  const TerminalSize size = sizeOf(outputFd_);
  return size.rows > 0 ? size : shownSize_;
}

void TerminalHost::flush() {
  if (showing_) show();
}

// Until the program has drawn something the terminal is left as it is (but for the keyboard's
// modes, asked for before the first wait for a key); in the background it is not ours to draw
// on (the grid is shown when the process is brought back).
void TerminalHost::show() {
  if (closed_ || !TerminalSession::inForeground()) return;
  frame_.clear();
  if (KeyboardModes::takeRequestForFrame()) frame_ += KeyboardModes::kRequest;
  if (drawn_) addNextFrame(frame_);
  if (!frame_.empty()) writeToTerminal(frame_);
}

// A resize, or a stop during which others drew on the terminal, leaves its screen unknown: the
// frame then starts afresh. The size is asked only then: at open it was, and it changes only
// with a SIGWINCH (which comes to the foreground only; a job brought back is continued). A dumb
// terminal has no screen to resize: only a stop counts.
void TerminalHost::addNextFrame(std::string& bytes) {
  const bool resized = TerminalSession::takeResized();
  const bool resumed = TerminalSession::takeResumed();
  if (resized || resumed) {
    shownSize_ = currentSize();
    if (resumed || !dumb_) renderer_.invalidate();
  }
  renderer_.appendFrame(bytes, grid_, cursor_, shownSize_);
  grid_.markShown();
}

// All of a frame in one write where the terminal takes it. Where standard output is blocking
// the frame waits for the terminal as long as it takes, as a blocking write would, but in
// poll() on the host's own non-blocking description, beside the signals: an ending signal
// still ends the program then, its settings put back. Where the user made it non-blocking, a
// terminal that cannot take more for a second, or has gone, loses the rest, and the renderer
// is told that what it shows is not known any more. One that stalled is waited for with the
// keys: when it takes bytes again the next frame repaints it, without waiting for another key.
void TerminalHost::writeToTerminal(const std::string& bytes) {
  const bool blocking = (fcntl(outputFd_, F_GETFL) & O_NONBLOCK) == 0;
  const int fd = blocking && frameFd_ >= 0 ? frameFd_ : outputFd_;
  size_t done = 0;
  WriteAll::Outcome outcome;
  for (;;) {
    size_t written = 0;
    outcome = WriteAll::write(fd, bytes.data() + done, bytes.size() - done,
                              blocking ? -1 : kStalledWriteMilliseconds,
                              TerminalSession::signalDescriptor(), &written);
    done += written;
    if (outcome != WriteAll::Outcome::Woken) break;
    TerminalSession::takeSignalsWhileStalled();  // an ending signal ends the program here
  }
  if (outcome == WriteAll::Outcome::Written) return;
  renderer_.frameLost();
  stalled_ = outcome == WriteAll::Outcome::Stalled;
}

// ---- Input mode and control handler ----

uint32_t TerminalHost::inputMode() {
  return inputMode_;
}

// Processed input is what makes Ctrl+C an interrupt: off, the terminal's interrupt key is
// disabled and Ctrl+C arrives as the byte 3.
void TerminalHost::setInputMode(uint32_t mode) {
  if (!keysRaw_) return;
  inputMode_ = mode;
  TerminalSession::setInterruptKey((mode & kProcessedInput) != 0);
}

// The only handler the program adds declines every event, so every control event takes the
// platform's default action: SIGHUP, SIGTERM and SIGQUIT (Ctrl+\, the terminal's Ctrl+Break)
// end the process, after the terminal's settings are put back. There is nothing to call.
void TerminalHost::addControlHandler(ConsoleControlHandler) {}

// ---- Input ----

uint32_t TerminalHost::pendingInputEvents() {
  if (keys_.empty()) readInput(0);
  return keys_.pending();
}

bool TerminalHost::readInputEvent(InputEvent& event) {
  if (keys_.empty()) readInput(0);
  return keys_.take(event);
}

// The keys of the bytes read so far: reading goes on only when they are all taken.
ConsoleHost::Keys TerminalHost::takeKeys(InputEvent* events, uint32_t capacity, uint8_t* text,
                                         uint32_t textCapacity) {
  if (keys_.empty()) readInput(0);
  return keys_.takeKeys(events, capacity, text, textCapacity);
}

// A resize, a continue or a stalled terminal that takes bytes again ends the wait, and the
// device, which pauses again while no key is pending, then has the screen repainted. A frame
// the terminal did not take is not tried again before it takes bytes.
//
// Keys typed ahead are read before anything is drawn: a frame goes out only when the program
// is about to wait, one for a whole burst of keys. (Whether more bytes have come is asked only
// when bytes were read since the last wait.)
void TerminalHost::pause() {
  const bool foreground = !keysRaw_ || TerminalSession::inForeground();
  if (keys_.empty() && foreground && unreadBytes_ == 0 && readSinceWait_ && !keys_.ended() &&
      !closed_) {
    noteWaitingBytes(0);
  }
  readSinceWait_ = false;
  if (keys_.empty() && unreadBytes_ > 0) readBytes();
  if (!keys_.empty()) return;
  if (showing_ && !stalled_) show();
  if (keys_.ended()) {
    keys_.finish();
    return;
  }
  if (keysRaw_ && !TerminalSession::inForeground()) {
    waitForForeground();
    return;
  }
  readInput(decoder_.awaitsSequence() ? millisecondsUntilEscapeExpires() : -1);
}

// Waits up to `timeoutMilliseconds` (-1: without a time-out) for input, a signal or a stalled
// terminal, takes the signals that came, then reads what is there (readBytes). In the
// background the keys typed are the shell's: nothing is read.
void TerminalHost::readInput(int timeoutMilliseconds) {
  if (keys_.ended() || closed_) return;
  if (unreadBytes_ == 0) {
    if (keysRaw_ && !TerminalSession::inForeground()) return;
    expireEscapeIfDue();
    if (!keys_.empty() && !awaitingAnswer_) timeoutMilliseconds = 0;

    pollfd ready[] = {{inputFd_, POLLIN, 0},
                      {TerminalSession::signalDescriptor(), POLLIN, 0},
                      {stalled_ ? outputFd_ : -1, POLLOUT, 0}};
    const int count = poll(ready, 3, timeoutMilliseconds);
    if (count < 0) return;  // interrupted: the caller looks again
    if ((ready[1].revents & POLLIN) != 0) TerminalSession::takeSignals();
    if (ready[2].revents != 0) stalled_ = false;
    if (count == 0) {
      expireEscapeIfDue();
      return;
    }
    if (keysRaw_ && !TerminalSession::inForeground()) return;  // stopped and sent to the background
    const pollfd& input = ready[0];
    if ((input.revents & POLLIN) == 0) {
      if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) endOfInput();
      return;
    }
    noteWaitingBytes(1);  // ready: at least a byte, or the end of input
  }
  readBytes();
}

// How many bytes wait to be read, `least` at least, and the signal keys they are read under.
void TerminalHost::noteWaitingBytes(int least) {
  int waiting = 0;
  if (ioctl(inputFd_, FIONREAD, &waiting) != 0) waiting = 0;
  unreadBytes_ = std::max(waiting, least);
  if (keysRaw_ && unreadBytes_ > 0) signalKeys_.takeFrom(TerminalSession::rawSettings());
}

// One byte at a time, up to the first key that may end the line: one whose byte is Enter's 13,
// or an Alt key (its release types the code composed on the keypad, which may be 13); else up
// to kReadBatch bytes, or the bytes known to be there. The two bytes after an Esc that begins
// a key are read together: they belong to that key (Alt with a character never ends the line)
// or, as the last of a short sequence, end it. While an answer is awaited, up to its last byte.
// A byte typed before raw mode is read as it was typed (typed_ahead.h).
void TerminalHost::readBytes() {
  lineMayEnd_ = false;
  int unread = unreadBytes_;
  int taken = 0;                            // bytes read in this call
  int last = std::min(unread, kReadBatch);  // how many it reads at most
  // A signal key's signal is raised once the keys held are released, which reads on.
  const auto signalIfPending = [&] {
    if (pendingSignal_ == 0) return;
    unreadBytes_ = unread;
    signalOnceTheModesAreGivenUp();
    unread = unreadBytes_;
    last = taken + std::min(unread, std::max(kReadBatch - taken, 0));
  };
  const auto answered = [&] {
    return awaitingAnswer_ && decoder_.flagsAnswers() != answersBeforeQuery_;
  };
  while (taken < last && !lineMayEnd_ && !answered()) {
    uint8_t bytes[2];
    const size_t wanted = decoder_.afterEscape() && last - taken >= 2 && !awaitingAnswer_ ? 2 : 1;
    const ssize_t count = ::read(inputFd_, bytes, wanted);
    if (count <= 0) {
      if (count < 0 && errno == EINTR) {  // the caller looks again
        unreadBytes_ = unread;
        readSinceWait_ = readSinceWait_ || taken > 0;
        return;
      }
      unread = 0;
      if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) endOfInput();
      break;
    }
    unread -= static_cast<int>(count);
    taken += static_cast<int>(count);
    if (keysRaw_ && TypedAhead::noted()) {
      for (ssize_t i = 0; i < count; ++i) bytes[i] = TypedAhead::take(bytes[i]);
    }
    if (count == 1) {
      decoder_.feedByte(bytes[0], *this);
    } else if (!decoder_.feedBareSequence(bytes[0], bytes[1], *this)) {
      decoder_.feedByte(bytes[0], *this);
      signalIfPending();
      decoder_.feedByte(bytes[1], *this);
    }
    signalIfPending();
  }
  unreadBytes_ = unread;
  if (taken > 0) readSinceWait_ = true;
  if (unread == 0 && decoder_.awaitsSequence()) escapeDeadline_ = Clock::now() + kEscapeWait;
}

// The group stops on the SIGTTIN, taken here at once, and fg continues it in the foreground.
// Where it does not stop (SIGTTIN ignored, an orphaned group), or bg continued it, the wait
// ends after a second, or at a signal, and the terminal is asked again.
void TerminalHost::waitForForeground() {
  kill(0, SIGTTIN);
  TerminalSession::takeSignals();
  if (TerminalSession::inForeground()) return;
  pollfd signals{TerminalSession::signalDescriptor(), POLLIN, 0};
  if (poll(&signals, 1, 1000) > 0) TerminalSession::takeSignals();
  TerminalSession::lookForForeground();
}

void TerminalHost::expireEscapeIfDue() {
  if (!decoder_.awaitsSequence() || Clock::now() < escapeDeadline_) return;
  decoder_.expire(*this);
}

// Rounded up: a wait of 0 for the last fraction of a millisecond would spin.
int TerminalHost::millisecondsUntilEscapeExpires() const {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(escapeDeadline_ - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// What waits is decided, then the line is finished as Enter would finish it.
void TerminalHost::endOfInput() {
  decoder_.finish(*this);
  keys_.finish();
}

// The one place where a signal key sent as a sequence is taken: its press becomes the signal.
// The commonest key is queued here: a stroke that neither may end the line nor is a signal key.
void TerminalHost::take(const KeyEvent& key, KeyMotion motion) {
  if (motion == KeyMotion::Stroke && key.character != kEnterByte &&
      key.virtualKeyCode != VirtualKey::kMenu && !signalKeys_.isSignalKey(key.character)) {
    keys_.queueStroke(key);
    return;
  }
  takeOtherKey(key, motion);
}

// A key that comes while the answer is awaited was typed after the line's end and goes nowhere:
// not to the line, and no signal either.
void TerminalHost::takeOtherKey(const KeyEvent& key, KeyMotion motion) {
  if (key.character == kEnterByte || key.virtualKeyCode == VirtualKey::kMenu) lineMayEnd_ = true;
  if (key.character == kEnterByte && motion != KeyMotion::Up &&
      (key.controlKeyState & ControlKey::kLeftAlt) == 0) {
    giveUpModesAndAsk();
  }
  if (keysRaw_ && motion != KeyMotion::Up && !awaitingAnswer_) {
    const int signal = signalKeys_.signalOf(key.character);
    if (signal != 0) {
      pendingSignal_ = signal;
      return;
    }
  }
  if (motion == KeyMotion::Stroke) {
    keys_.queueStroke(key);
  } else {
    keys_.queue(key, motion == KeyMotion::Down);
  }
}

// Where the modes are in force and the terminal answered the query for kitty's flags, gives
// them up now with the query again: at the press of an Enter's CR without the left Alt, which
// ends the line whatever comes after it (before the line is echoed, so that the keys typed after
// it come as typed as early as the terminal allows), and before a signal key's signal.
void TerminalHost::giveUpModesAndAsk() {
  if (!keysRaw_ || awaitingAnswer_ || answersBeforeQuery_) return;
  const uint32_t answers = decoder_.flagsAnswers();
  if (answers > 0 && KeyboardModes::release(inputFd_, true)) answersBeforeQuery_ = answers;
}

// Reads up to the terminal's answer to the query that went with the modes, if one did, for a
// little while, and no further; the events read are dropped with the rest of those not taken.
void TerminalHost::readToTheAnswer() {
  if (!answersBeforeQuery_) return;
  const Clock::time_point deadline = Clock::now() + kAnswerWait;
  awaitingAnswer_ = true;
  while (decoder_.flagsAnswers() == answersBeforeQuery_ && !keys_.ended() &&
         TerminalSession::inForeground()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    readInput(static_cast<int>(left.count()));
  }
  awaitingAnswer_ = false;
  answersBeforeQuery_.reset();
}

// A signal key that came as a sequence: the driver would signal at once. The keyboard's modes
// are given up first, and what the terminal sent before it took that is read, so that none of
// it comes after the process has ended.
void TerminalHost::signalOnceTheModesAreGivenUp() {
  const int signal = std::exchange(pendingSignal_, 0);
  giveUpModesAndAsk();
  readToTheAnswer();
  KeyboardModes::signalForeground(inputFd_, signal);
  TerminalSession::takeSignals();  // ours among them: it takes its course now
}
