// The host over a pseudo-terminal (the test plays the terminal at its master side) and with
// standard input and output redirected to pipes and files.

#include "terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "session/keyboard_modes.h"
#include "support/vt_screen.h"

namespace {

// A pseudo-terminal of 4 rows and 10 columns.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    const winsize size{4, 10, 0, 0};
    ioctl(terminal_, TIOCSWINSZ, &size);
    // The bytes as sent, without the output translation (LF to CR LF).
    termios settings{};
    tcgetattr(terminal_, &settings);
    settings.c_oflag &= ~OPOST;
    tcsetattr(terminal_, TCSANOW, &settings);
  }
  ~PseudoTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
  }

  bool ok() const { return master_ >= 0 && terminal_ >= 0; }
  int terminal() const { return terminal_; }

  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the terminal was sent so far.
  std::string shown() const {
    std::string bytes;
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
      char chunk[512];
      const ssize_t count = ::read(master_, chunk, sizeof chunk);
      if (count <= 0) break;
      bytes.append(chunk, static_cast<size_t>(count));
    }
    return bytes;
  }
  // Drops what the terminal was sent so far, without waiting for more.
  void drain() const {
    pollfd ready{master_, POLLIN, 0};
    char chunk[512];
    while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0 &&
           ::read(master_, chunk, sizeof chunk) > 0) {
    }
  }
  termios settings() const {
    termios now{};
    tcgetattr(terminal_, &now);
    return now;
  }
  void setOutputFlags(tcflag_t flags) const {
    termios now = settings();
    now.c_oflag = flags;
    tcsetattr(terminal_, TCSANOW, &now);
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

struct Pipe {
  Pipe() {
    int ends[2];
    if (pipe(ends) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  void closeWrite() {
    ::close(write);
    write = -1;
  }
  int read = -1;
  int write = -1;
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Event {
  bool down;
  uint16_t virtualKey;
  uint8_t character;
  uint32_t state;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << (e.down ? "down" : "up") << " vk " << e.virtualKey << " char " << int{e.character}
            << " state " << e.state;
}

// Waits as the console device does (pause while nothing is pending) until `count` events are
// there, then takes them; gives up after `pauses` waits.
std::vector<Event> takeEvents(TerminalHost& host, size_t count, int pauses = 50) {
  std::vector<Event> events;
  for (int i = 0; i < pauses && events.size() < count; ++i) {
    if (host.pendingInputEvents() == 0) {
      host.pause();
      continue;
    }
    InputEvent event;
    if (!host.readInputEvent(event)) continue;
    events.push_back({event.key.keyDown, event.key.virtualKeyCode, event.key.character,
                      event.key.controlKeyState});
  }
  return events;
}

std::vector<Event> pressed(uint16_t virtualKey, uint8_t character, uint32_t state = 0) {
  return {{true, virtualKey, character, state}, {false, virtualKey, character, state}};
}

std::vector<Event> joined(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<Event> kEnter = pressed(VirtualKey::kReturn, 13);

TEST(TerminalHostOnATerminal, WindowIsTheTerminalAndStartValuesAreAConsoles) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  ScreenBufferInfo info{};
  host.getScreenBufferInfo(info);
  EXPECT_EQ(info.window.left, 0);
  EXPECT_EQ(info.window.top, 0);
  EXPECT_EQ(info.window.right, 9);
  EXPECT_EQ(info.window.bottom, 3);
  EXPECT_EQ(info.attributes, 0x07);
  EXPECT_EQ(info.cursor.column, 0);
  EXPECT_EQ(info.cursor.row, 0);
  EXPECT_EQ(host.inputMode(), 0x07u);
  EXPECT_EQ(host.outputCodePage(), 866u);
  host.setCursorPosition({3, 2});
  host.getScreenBufferInfo(info);
  EXPECT_EQ(info.cursor.column, 3);
  EXPECT_EQ(info.cursor.row, 2);
  // Outside the buffer the cursor does not move.
  host.setCursorPosition({10, 0});
  host.getScreenBufferInfo(info);
  EXPECT_EQ(info.cursor.column, 3);
}

TEST(TerminalHostOnATerminal, RawWhileOpenAndAsBeforeAfterClose) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  // Output settings that would move (CR as LF) and change (upper case) what is drawn.
  pty.setOutputFlags(OPOST | ONLCR | OCRNL | OLCUC | ONLRET);
  const termios before = pty.settings();
  {
    TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
    termios raw = pty.settings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);
    EXPECT_EQ(raw.c_cc[VINTR], before.c_cc[VINTR]);  // processed input is still on
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VQUIT], before.c_cc[VQUIT]);
    EXPECT_EQ(raw.c_oflag, before.c_oflag & ~OPOST);  // the bytes go out as they are

    host.setInputMode(host.inputMode() & ~kProcessedInput);
    EXPECT_EQ(host.inputMode(), 0x06u);
    raw = pty.settings();
    EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE);

    host.close();
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    host.close();
    EXPECT_TRUE(sameSettings(pty.settings(), before));
  }
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST(TerminalHostOnATerminal, TypedBytesArriveAsKeyDownAndKeyUp) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  // As the console device does at open: Ctrl+C is a key, no interrupt.
  host.setInputMode(host.inputMode() & ~kProcessedInput);
  pty.type("a\xD0\x94\x1b[D\x03\r");
  EXPECT_EQ(takeEvents(host, 10), joined({pressed('A', 'a'), pressed('L', 0xC4, ControlKey::kShift),
                                          pressed(VirtualKey::kLeft, 0, ControlKey::kEnhancedKey),
                                          pressed('C', 3, ControlKey::kLeftCtrl), kEnter}));
  EXPECT_EQ(host.pendingInputEvents(), 0u);
}

// kitty: before the answer to the query a press is a key down and up at once; after it, the
// keys go down and up as reported, Alt's own key included.
TEST(TerminalHostOnATerminal, KeysGoDownAndUpAsReportedOnceTheTerminalSaysItReportsReleases) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  pty.type("\x1b[97;;97u");
  EXPECT_EQ(takeEvents(host, 2), pressed('A', 'a'));
  pty.type("\x1b[?31u\x1b[57443u\x1b[57405;131u\x1b[57405;131:3u\x1b[57443;3:3u");
  constexpr uint32_t kAltNumLock = ControlKey::kLeftAlt | ControlKey::kNumLock;
  EXPECT_EQ(takeEvents(host, 4),
            (std::vector<Event>{{true, VirtualKey::kMenu, 0, ControlKey::kLeftAlt},
                                {true, VirtualKey::kNumpad0 + 6, '6', kAltNumLock},
                                {false, VirtualKey::kNumpad0 + 6, '6', kAltNumLock},
                                {false, VirtualKey::kMenu, 0, 0}}));
  EXPECT_EQ(host.pendingInputEvents(), 0u);
}

// ---- The keys typed before raw mode, and those after the line ----

// Waits until the terminal holds `count` bytes for a reader (the driver takes what the master
// side writes in a moment of its own); false after 10 s.
bool holds(const PseudoTerminal& pty, int count) {
  for (int i = 0; i < 1000; ++i) {
    int waiting = 0;
    if (ioctl(pty.terminal(), FIONREAD, &waiting) == 0 && waiting == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Everything the terminal still holds for its next reader, once the host has let go of it.
std::string leftForTheNextReader(const PseudoTerminal& pty) {
  termios raw = pty.settings();
  raw.c_lflag &= ~ICANON;
  tcsetattr(pty.terminal(), TCSANOW, &raw);
  std::string bytes;
  pollfd input{pty.terminal(), POLLIN, 0};
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0) {
    char chunk[64];
    const ssize_t count = ::read(pty.terminal(), chunk, sizeof chunk);
    if (count <= 0) break;
    bytes.append(chunk, static_cast<size_t>(count));
  }
  return bytes;
}

const std::vector<Event> kCtrlEnter = pressed(VirtualKey::kReturn, 10, ControlKey::kLeftCtrl);

// Waits up to 10 s for the terminal to be sent `text`, reading what it is sent.
bool isSent(const PseudoTerminal& pty, std::string_view text) {
  std::string bytes;
  for (int i = 0; i < 100 && bytes.find(text) == std::string::npos; ++i) bytes += pty.shown();
  return bytes.find(text) != std::string::npos;
}

const std::string kReleaseAndAsk = std::string(KeyboardModes::kRelease) + KeyboardModes::kAskFlags;

// kitty, as it behaves: a key that comes before it has taken the pop of the flags is encoded (a
// press, the Enter's release), none after it (no release of a key pressed before). Where it
// answered the query at the start, close gives the modes up with the query, reads up to the
// answer and leaves what follows it, the keys in the terminal's own encoding. (The modes go as
// the Enter's press is read, before the line is echoed.)
TEST(TerminalHostOnATerminal, CloseReadsUpToTheAnswerAfterTheModesAreGivenUp) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  {
    TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
    host.flush();  // the request goes with the first frame
    pty.type("\x1b[?31u\x1b[13u");
    EXPECT_EQ(takeEvents(host, 1), (std::vector<Event>{{true, VirtualKey::kReturn, 13, 0}}));
    // Given up at the Enter's press, with Return still held: not at its release.
    ASSERT_TRUE(isSent(pty, kReleaseAndAsk));
    pty.type("\x1b[120;;120u\x1b[13;1:3u\x1b[99;5u\x1b[?0uxyz\r");
    host.close();
  }
  EXPECT_EQ(leftForTheNextReader(pty), "xyz\r");
}

// A terminal that never answered the query (xterm, tmux) is not asked again: close leaves
// everything after the line's end.
TEST(TerminalHostOnATerminal, CloseAsksNothingOfATerminalThatNeverAnswered) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  {
    TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
    host.flush();  // the request goes with the first frame
    pty.type("\x1b[27;5;13~\rxyz\r");
    EXPECT_EQ(takeEvents(host, 3).back(), (Event{true, VirtualKey::kReturn, 13, 0}));
    host.close();
  }
  EXPECT_EQ(pty.shown(), std::string(KeyboardModes::kRequest) + KeyboardModes::kRelease);
  EXPECT_EQ(leftForTheNextReader(pty), "xyz\r");
}

// The bytes typed under the shell's settings were translated as they came; the keys are those
// that were typed. Typed once raw mode is on, CR is Enter and LF Ctrl+Enter as ever.
struct TypedAheadCase {
  const char* name;
  tcflag_t inputFlags;  // besides the pty's own, which are left as they are
  bool canonical;
  const char* typed;  // before raw mode
  int stored;         // the bytes then waiting for a reader
  std::vector<Event> keys;
};

void PrintTo(const TypedAheadCase& c, std::ostream* os) {
  *os << c.name;
}

class TypedAhead : public testing::TestWithParam<TypedAheadCase> {};

TEST_P(TypedAhead, KeepsTheMeaningItWasTypedWith) {
  const TypedAheadCase& c = GetParam();
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  termios shells = pty.settings();
  shells.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  shells.c_iflag |= c.inputFlags;
  shells.c_lflag &= ~(ECHO | ICANON);
  if (c.canonical) shells.c_lflag |= ICANON;
  tcsetattr(pty.terminal(), TCSANOW, &shells);
  pty.type(c.typed);
  ASSERT_TRUE(holds(pty, c.stored));

  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  EXPECT_EQ(takeEvents(host, c.keys.size()), c.keys);
  pty.type("\r\n");
  EXPECT_EQ(takeEvents(host, 4), joined({kEnter, kCtrlEnter})) << "typed in raw mode";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TypedAhead,
    testing::Values(
        TypedAheadCase{"icrnl_canonical", ICRNL, true, "ab\r", 3,
                       joined({pressed('A', 'a'), pressed('B', 'b'), kEnter})},
        TypedAheadCase{"icrnl_line_feed_is_taken_for_enter", ICRNL, false, "\n", 1, kEnter},
        // Nothing typed ahead: nothing is translated back, the line feed after raw mode is
        // Ctrl+Enter under ICRNL as everywhere.
        TypedAheadCase{"icrnl_nothing_typed_ahead", ICRNL, false, "", 0, {}},
        TypedAheadCase{"without_translation", 0, false, "\r\n", 2, joined({kEnter, kCtrlEnter})},
        TypedAheadCase{"inlcr_alone_makes_both_cr_taken_for_enter", INLCR, false, "\n\r", 2,
                       joined({kEnter, kEnter})},
        TypedAheadCase{"inlcr_and_icrnl_swap_them", INLCR | ICRNL, false, "\n\r", 2,
                       joined({kCtrlEnter, kEnter})},
        TypedAheadCase{"igncr_drops_cr", IGNCR | INLCR, false, "a\r\n", 2,
                       joined({pressed('A', 'a'), kCtrlEnter})},
        TypedAheadCase{"an_unfinished_line_as_typed", ICRNL, true, "ab", 0,
                       joined({pressed('A', 'a'), pressed('B', 'b')})}),
    [](const auto& info) { return std::string(info.param.name); });

// A burst of keys: the host reads up to the key that ends the line and leaves the rest, "next"
// and its Enter, however the line's last key is written (after an Esc the host reads two bytes
// at once; they never reach past the line's end).
struct BurstCase {
  const char* name;
  const char* typed;        // then "next\r"
  std::vector<Event> line;  // the line's events, up to the press of the key that ends it
};

const std::vector<Event> kLeft = pressed(VirtualKey::kLeft, 0, ControlKey::kEnhancedKey);

class KeysAfterTheLine : public ::testing::TestWithParam<BurstCase> {};

TEST_P(KeysAfterTheLine, AreLeftForTheNextReader) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  {
    TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
    pty.type(std::string(GetParam().typed) + "next\r");
    EXPECT_EQ(takeEvents(host, GetParam().line.size()), GetParam().line);
    host.close();
  }
  EXPECT_EQ(leftForTheNextReader(pty), "next\r");
}

INSTANTIATE_TEST_SUITE_P(
    TerminalHostOnATerminal, KeysAfterTheLine,
    ::testing::Values(
        BurstCase{
            "letters", "abc\r",
            joined({pressed('A', 'a'), pressed('B', 'b'), pressed('C', 'c'), {kEnter.front()}})},
        BurstCase{"a_cursor_key", "\x1b[D\r", joined({kLeft, {kEnter.front()}})},
        BurstCase{"an_ss3_key", "\x1bOD\r", joined({kLeft, {kEnter.front()}})},
        BurstCase{"alt_with_a_letter", "\x1bx\r",
                  joined({pressed('X', 'x', ControlKey::kLeftAlt), {kEnter.front()}})},
        BurstCase{"an_unfinished_csi", "\x1b[\r", {kEnter.front()}},
        BurstCase{"an_unfinished_ss3", "\x1bO\r", {kEnter.front()}},
        BurstCase{"the_keypads_enter",
                  "\x1bOM",
                  {{true, VirtualKey::kReturn, 13, ControlKey::kEnhancedKey}}}),
    [](const auto& info) { return std::string(info.param.name); });

// kitty: the Enter's release is ours and is taken; the keys after it are left.
TEST(TerminalHostOnATerminal, ALoneEscIsTheEscKeyOnceItsWaitIsOver) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  pty.type("\x1b");
  EXPECT_EQ(takeEvents(host, 2), pressed(VirtualKey::kEscape, 27));
  pty.type(
      "\x1b"
      "a");
  EXPECT_EQ(takeEvents(host, 2), pressed('A', 'a', ControlKey::kLeftAlt));
}

// Alt+], Alt+Shift+P, Alt+_, Alt+^ and Alt+Shift+X send what opens a reply string; with nothing
// after it when the host's wait for a sequence runs out it is that key, and the keys typed after
// it are keys.
TEST(TerminalHostOnATerminal, AStringsIntroducerAloneIsItsAltKey) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  constexpr uint32_t kAlt = ControlKey::kLeftAlt;
  constexpr uint32_t kShift = ControlKey::kShift;
  struct Case {
    char introducer;
    std::vector<Event> key;
  };
  const Case kCases[] = {{']', pressed(0xDD, ']', kAlt)},
                         {'P', pressed('P', 'P', kShift | kAlt)},
                         {'_', pressed(0xBD, '_', kShift | kAlt)},
                         {'^', pressed('6', '^', kShift | kAlt)},
                         {'X', pressed('X', 'X', kShift | kAlt)}};
  for (const Case& c : kCases) {
    pty.type(std::string("<\x1b") + c.introducer);
    EXPECT_EQ(takeEvents(host, 4), joined({pressed(0xBC, '<', kShift), c.key})) << c.introducer;
    pty.type("b>");
    EXPECT_EQ(takeEvents(host, 4), joined({pressed('B', 'b'), pressed(0xBE, '>', kShift)}))
        << c.introducer;
  }
  host.close();
}

// A reply read in two pieces, its introducer first, is dropped whole: its bytes follow the
// introducer within the wait. (A round in which this process took longer than that to type the
// rest is tried again.)
TEST(TerminalHostOnATerminal, AReplySplitAfterItsIntroducerIsNoKey) {
  using Clock = std::chrono::steady_clock;
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  bool inTime = false;
  for (int attempt = 0; attempt < 20 && !inTime; ++attempt) {
    pty.type("\x1b]");
    const Clock::time_point read = Clock::now();
    ASSERT_EQ(host.pendingInputEvents(), 0u);  // the introducer is read, and waits
    pty.type("11;rgb:1e1e/1e1e/1e1e\x1b\\a");
    inTime = Clock::now() - read < TerminalHost::kEscapeWait / 2;
    const std::vector<Event> events = takeEvents(host, 2);
    if (inTime) {
      EXPECT_EQ(events, pressed('A', 'a'));
    }
  }
  EXPECT_TRUE(inTime) << "never typed within the wait";
  host.close();
}

TEST(TerminalHostOnATerminal, LeavesTheTerminalAloneUntilSomethingIsDrawn) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  host.setCursorPosition({2, 1});
  host.flush();
  host.close();
  // Only the keyboard modes are asked for and given up; the screen is not touched.
  EXPECT_EQ(pty.shown(), std::string(KeyboardModes::kRequest) + KeyboardModes::kRelease);
}

TEST(TerminalHostOnATerminal, ShowsWhatChangedWhenTheProgramWaitsForAKey) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  for (int16_t row = 0; row < 4; ++row) {
    host.fillAttribute(0x07, 10, {0, row});
    host.fillCharacter(' ', 10, {0, row});
  }
  host.setCursorPosition({0, 0});
  EXPECT_EQ(pty.shown(), "");  // nothing before the program waits, the keyboard's modes neither
  pty.type("x");               // so that the wait ends at once
  host.pause();
  // One write: the keyboard's modes asked for, and the frame.
  EXPECT_EQ(pty.shown(), std::string(KeyboardModes::kRequest) + "\x1b[m\x1b[H\x1b[J");

  // The byte is read in the code page in force when it is written. Every update until the
  // wait goes out in one frame, the cursor placed once, at its end.
  host.setOutputCodePage(1251);
  host.writeCharacter(0xC4, {0, 0});
  host.setCursorPosition({1, 0});
  host.setOutputCodePage(866);
  host.writeCharacter(0xC4, {1, 0});
  host.setCursorPosition({2, 0});
  host.writeCharacter(3, {2, 0});
  host.setCursorPosition({5, 1});
  EXPECT_EQ(pty.shown(), "");
  host.flush();
  EXPECT_EQ(pty.shown(), "\xD0\x94\xE2\x94\x80\xE2\x99\xA5\x1b[B  ");

  // Scrolling the window up one row deletes the top row.
  host.scrollRectangle({0, 1, 9, 3}, {0, 0, 9, 3}, {0, 0}, ' ', 0x07);
  host.setCursorPosition({0, 3});
  host.flush();
  EXPECT_EQ(pty.shown(), "\x1b[H\x1b[M\n\n\n");

  host.close();
  EXPECT_EQ(pty.shown(), KeyboardModes::kRelease);
}

// Standard output non-blocking and a terminal that stops reading: the frame is given up after
// a second, and the next one, once the terminal reads again, draws the whole window afresh
// rather than only what changed since the frame that never arrived whole.
TEST(TerminalHostOnATerminal, RepaintsTheWindowAfterAFrameTheTerminalDidNotTake) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const winsize large{40, 100, 0, 0};  // a frame of the whole window is more than it buffers
  ASSERT_EQ(ioctl(pty.terminal(), TIOCSWINSZ, &large), 0);
  ASSERT_EQ(fcntl(pty.terminal(), F_SETFL, fcntl(pty.terminal(), F_GETFL) | O_NONBLOCK), 0);
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  host.fillCharacter('a', 10, {0, 0});
  host.setCursorPosition({0, 1});
  host.flush();
  EXPECT_EQ(pty.shown(), std::string(KeyboardModes::kRequest) + "\x1b[m\x1b[H\x1b[Jaaaaaaaaaa\r\n");

  // The terminal stops reading, its buffer full, while the whole window changes.
  const std::string junk(512, 'x');
  for (int full = 0; full < 3;) {
    if (::write(pty.terminal(), junk.data(), junk.size()) > 0) {
      full = 0;
    } else {
      ASSERT_EQ(errno, EAGAIN);
      ++full;
      usleep(20000);
    }
  }
  host.fillCharacter('b', 4000, {0, 0});
  host.setCursorPosition({0, 2});
  host.flush();  // given up after a second
  pty.shown();   // the terminal reads again: the junk, and whatever of the frame got through

  host.writeCharacter('c', {5, 3});
  host.setCursorPosition({6, 3});
  std::string repaint;
  std::thread terminal([&pty, &repaint] { repaint = pty.shown(); });
  host.flush();
  terminal.join();
  EXPECT_EQ(repaint.substr(0, 14), "\x1b[?7h\x1b[m\x1b[H\x1b[J");
  VtScreen screen(40, 100, Cell{U'x', 0x07});
  screen.feed(repaint);
  EXPECT_TRUE(screen.understood());
  std::vector<std::string> expected(40, std::string(100, 'b'));
  expected[3][5] = 'c';
  EXPECT_EQ(screen.text(), expected);
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 6);
  host.close();
}

// The number of times a thread gave up the processor of its own accord, from its status file:
// unchanged while it sleeps in one wait.
long voluntarySwitches(const std::string& statusFile) {
  std::ifstream status(statusFile);
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// Polls until the thread has slept undisturbed for `quiet` (at most a minute).
bool sleepsUndisturbed(const std::string& statusFile, std::chrono::milliseconds quiet) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(1);
  long seen = voluntarySwitches(statusFile);
  Clock::time_point since = Clock::now();
  while (Clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long now = voluntarySwitches(statusFile);
    if (now != seen) {
      seen = now;
      since = Clock::now();
    } else if (Clock::now() - since >= quiet) {
      return true;
    }
  }
  return false;
}

// The thread `tid` of this process.
std::string threadStatus(pid_t tid) {
  return "/proc/self/task/" + std::to_string(tid) + "/status";
}

// A frame given up on a stalled terminal, and the host waiting for a key: once the terminal
// reads again the whole window is repainted at once, with no other key.
TEST(TerminalHostOnATerminal, RepaintsAStalledTerminalAsSoonAsItReadsAgain) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const winsize large{40, 100, 0, 0};
  ASSERT_EQ(ioctl(pty.terminal(), TIOCSWINSZ, &large), 0);
  ASSERT_EQ(fcntl(pty.terminal(), F_SETFL, fcntl(pty.terminal(), F_GETFL) | O_NONBLOCK), 0);
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  host.fillCharacter('a', 10, {0, 0});
  host.setCursorPosition({0, 1});
  host.flush();
  pty.shown();

  const std::string junk(512, 'x');
  for (int full = 0; full < 3;) {
    if (::write(pty.terminal(), junk.data(), junk.size()) > 0) {
      full = 0;
    } else {
      ASSERT_EQ(errno, EAGAIN);
      ++full;
      usleep(20000);
    }
  }
  host.fillCharacter('b', 4000, {0, 0});
  host.writeCharacter('c', {5, 3});
  host.setCursorPosition({6, 3});
  host.flush();  // given up after a second

  // The device waits as it does for a key: it pauses again whenever a pause ends without one.
  std::atomic<pid_t> deviceThread{0};
  std::thread device([&host, &deviceThread] {
    deviceThread = static_cast<pid_t>(syscall(SYS_gettid));
    while (host.pendingInputEvents() == 0) host.pause();
  });
  while (deviceThread == 0) std::this_thread::yield();
  // Longer than a frame may stall: the host is in its wait for a key.
  EXPECT_TRUE(sleepsUndisturbed(threadStatus(deviceThread), std::chrono::milliseconds(1500)));

  // The terminal reads again, and nothing else happens.
  std::vector<std::string> expected(40, std::string(100, 'b'));
  expected[3][5] = 'c';
  std::string bytes;
  bool repainted = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!repainted && std::chrono::steady_clock::now() < giveUp) {
    bytes += pty.shown();
    const size_t erase = bytes.rfind("\x1b[H\x1b[J");
    if (erase == std::string::npos) continue;
    VtScreen screen(40, 100, Cell{U'x', 0x07});
    screen.feed(std::string_view(bytes).substr(erase));
    repainted = screen.understood() && screen.text() == expected && screen.cursorRow() == 3 &&
                screen.cursorColumn() == 6;
  }
  EXPECT_TRUE(repainted) << "the window is not repainted";
  pty.type("x");
  device.join();
  host.close();
}

// True when the kernel writes core files itself (not through a program, which may keep one
// even when the limit is 0).
bool coreFilesByKernel() {
  std::ifstream pattern("/proc/sys/kernel/core_pattern");
  return pattern && pattern.peek() != '|';
}

// Each signal from outside, while the host waits in raw mode, ends the process by its default
// action with the settings put back. Ctrl+\ (SIGQUIT) leaves no core file even where core files
// are allowed. (Under AddressSanitizer SIGSEGV and SIGBUS are its own: it reports and exits.)
#if defined(__SANITIZE_ADDRESS__)
#define TABULATE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABULATE_ADDRESS_SANITIZER 1
#endif
#endif
// Every real-time signal ends the process by default, as SIGIO (SIGPOLL) does on Linux.
std::vector<int> endingSignals() {
  std::vector<int> signals = {
      SIGHUP,  SIGTERM, SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE,
      SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT,
  };
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGIO) && defined(__linux__)
  signals.push_back(SIGIO);
#endif
  // A fault's signal sent from outside, but not under an emulator: qemu-user takes one that
  // lands while it runs its own code (likely on a busy machine) for a fault of its own, and
  // dies of SIGSEGV before the program sees the signal.
  if (!TABULATE_TESTS_CROSS_COMPILED) {
    signals.push_back(SIGILL);
#ifndef TABULATE_ADDRESS_SANITIZER
    signals.push_back(SIGSEGV);
    signals.push_back(SIGBUS);
#endif
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

TEST(TerminalHostOnATerminal, RestoresTheSettingsWhenEndedBySignal) {
  rlimit coreLimit{};
  getrlimit(RLIMIT_CORE, &coreLimit);
  char directory[] = "/tmp/terminal_host_test.XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  for (const int signal : endingSignals()) {
    SCOPED_TRACE(std::to_string(signal) + " " + strsignal(signal));
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.settings();
    Pipe ready;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Core files allowed for SIGQUIT, which must not leave one; none for the others.
      const rlimit core{signal == SIGQUIT ? coreLimit.rlim_max : 0, coreLimit.rlim_max};
      setrlimit(RLIMIT_CORE, &core);
      if (chdir(directory) != 0) _exit(1);
      TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
      host.flush();  // the keyboard's modes go out with the first frame
      if (::write(ready.write, "r", 1) != 1) _exit(1);
      for (;;) host.pause();
    }
    char byte;
    ASSERT_EQ(::read(ready.read, &byte, 1), 1);
    EXPECT_EQ(pty.settings().c_cc[VSUSP], _POSIX_VDISABLE);  // raw mode
    int status = 0;
    if (kill(child, signal) != 0) {
      // An emulator (qemu-user) keeps the last real-time signals for itself: none can send them.
      EXPECT_TRUE(TABULATE_TESTS_CROSS_COMPILED && signal >= SIGRTMIN) << "not sent";
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      continue;
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    if (signal == SIGQUIT && coreLimit.rlim_max != 0 && coreFilesByKernel()) {
      EXPECT_FALSE(WCOREDUMP(status)) << "a core file";
    }
    EXPECT_EQ(pty.shown(), std::string(KeyboardModes::kRequest) + KeyboardModes::kRelease);
  }
  unlink((std::string(directory) + "/core").c_str());
  rmdir(directory);
}

// An Enter typed at any moment around the switch to raw mode ends the line: before it, the
// terminal's ICRNL stores it as a line feed, which the host reads back as the CR it was; after
// it, it comes as its CR. A process makes the host and reads one key. The first rounds find how
// long after the fork the switch comes (the terminal's settings change); the Enter is then
// typed at 5,000 moments spread over 200 µs around it, and over the first 3 ms.
TEST(TerminalHostOnATerminal, AnEnterTypedAtTheSwitchToRawModeIsEnter) {
  using Clock = std::chrono::steady_clock;
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_NE(pty.settings().c_iflag & ICRNL, 0u);
  const auto round = [&](auto typeWhen) {
    const Clock::time_point started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
      InputEvent event;
      while (host.pendingInputEvents() == 0 || !host.readInputEvent(event) || !event.key.keyDown) {
        if (host.pendingInputEvents() == 0) host.pause();
      }
      host.close();
      _exit(event.key.character == 13 ? 0 : 1);
    }
    const Clock::duration switched = typeWhen(started);
    pty.type("\r");
    int status = 0;
    waitpid(child, &status, 0);
    pty.drain();
    return std::pair{WIFEXITED(status) && WEXITSTATUS(status) == 0, switched};
  };
  // Typed once raw mode is seen in force: how long the switch took.
  std::vector<Clock::duration> switchTimes;
  for (int i = 0; i < 51; ++i) {
    const auto [enter, switched] = round([&](Clock::time_point started) {
      const Clock::time_point giveUp = started + std::chrono::seconds(10);
      while ((pty.settings().c_lflag & ICANON) != 0 && Clock::now() < giveUp) {
      }
      return Clock::now() - started;
    });
    EXPECT_TRUE(enter);
    switchTimes.push_back(switched);
  }
  std::nth_element(switchTimes.begin(), switchTimes.begin() + 25, switchTimes.end());
  const Clock::duration aroundSwitch = switchTimes[25] - std::chrono::microseconds(100);
  // Under an emulator a round takes a hundred times as long: a tenth of them there.
  const int rounds = TABULATE_TESTS_CROSS_COMPILED ? 500 : 5000;
  int misread = 0;
  for (int i = 0; i < rounds; ++i) {
    const Clock::duration delay =
        i % 2 == 0 ? aroundSwitch + std::chrono::microseconds(i % 200)
                   : Clock::duration(std::chrono::microseconds(i * 3000 / rounds));
    const auto [enter, unused] = round([&](Clock::time_point started) {
      while (Clock::now() < started + delay) {
      }
      return Clock::duration{};
    });
    if (!enter) ++misread;
  }
  EXPECT_EQ(misread, 0) << "Enters read as another key, of " << rounds;
}

// A terminal that never reads (a frozen link): the host sits in a frame that the terminal cannot
// take, and an ending signal still ends it by that signal, with the settings put back. The
// frames go to a blocking terminal, as standard output usually is.
TEST(TerminalHostOnATerminal, AnEndingSignalEndsAStalledWrite) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGRTMIN + 1}) {
    SCOPED_TRACE(std::to_string(signal) + " " + strsignal(signal));
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(fcntl(pty.terminal(), F_GETFL) & O_NONBLOCK, 0);
    const termios before = pty.settings();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
      for (uint8_t letter = 0;; ++letter) {
        host.fillCharacter(static_cast<uint8_t>('a' + letter % 26), 40, {0, 0});
        host.flush();
      }
    }
    // Blocked in the frame for good: the terminal's buffer is full and nobody reads it.
    EXPECT_TRUE(sleepsUndisturbed("/proc/" + std::to_string(child) + "/status",
                                  std::chrono::milliseconds(500)));
    ASSERT_EQ(kill(child, signal), 0);
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (kill(child, 0) == 0 && waitpid(child, &status, WNOHANG) == 0) {
      ADD_FAILURE() << "still blocked in its frame";
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(sameSettings(pty.settings(), before));
  }
}

// A signal ignored when the host starts (as nohup ignores SIGHUP) stays ignored, a real-time
// one or a fault's too; so does a stop. A signal held back then stays held back.
TEST(TerminalHostOnATerminal, ASignalIgnoredAtTheStartStaysIgnored) {
  struct Case {
    int signal;
    bool ignored;  // else held back
  };
  for (const Case c :
       {Case{SIGHUP, true}, Case{SIGRTMIN + 2, true}, Case{SIGRTMAX - 2, true}, Case{SIGTRAP, true},
        Case{SIGTSTP, true}, Case{SIGUSR1, false}, Case{SIGRTMIN, false}}) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.ignored ? " ignored" : " held back"));
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.settings();
    Pipe ready;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setpgid(0, 0);  // a group the stop would stop
      if (c.ignored) {
        signal(c.signal, SIG_IGN);
      } else {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, c.signal);
        sigprocmask(SIG_BLOCK, &held, nullptr);
      }
      TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
      if (::write(ready.write, "r", 1) != 1) _exit(1);
      // Every key read is told, however the reads fall: a key may arrive between a look at
      // what is pending and the reads that take it.
      for (;;) {
        host.pause();
        InputEvent event;
        bool read = false;
        while (host.readInputEvent(event)) read = true;
        if (read && ::write(ready.write, "k", 1) != 1) _exit(1);
      }
    }
    ready.closeWrite();  // a child that ends or stops unexpectedly sends nothing more
    char byte;
    ASSERT_EQ(::read(ready.read, &byte, 1), 1);
    kill(child, c.signal);
    // A key after the signal: the host has taken the signal, and lives, once it reads the key.
    pty.type("x");
    pollfd answer{ready.read, POLLIN, 0};
    EXPECT_TRUE(poll(&answer, 1, 10000) == 1 && ::read(ready.read, &byte, 1) == 1 && byte == 'k')
        << "the signal ended or stopped the host";
    kill(child, SIGTERM);
    kill(child, SIGCONT);  // should it have stopped
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    // Raw mode came once and went once: the signal did not so much as leave it for a moment.
    EXPECT_EQ(pty.shown(), std::string(KeyboardModes::kRequest) + KeyboardModes::kRelease);
  }
}

// kitty and xterm send Ctrl+\ and Ctrl+C as sequences, which the terminal driver does not see:
// the host signals as the driver would have, and with processed input off Ctrl+C is a key.
TEST(TerminalHostOnATerminal, SignalKeysSentAsSequencesSignalAsTheDriverWould) {
  struct SignalKey {
    const char* bytes;
    int signal;
  };
  for (const SignalKey key : {SignalKey{"\x1b[92;5u", SIGQUIT}, SignalKey{"\x1b[99;5u", SIGINT},
                              SignalKey{"\x1b[27;5;92~", SIGQUIT}}) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.settings();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCoreFile{0, 0};
      setrlimit(RLIMIT_CORE, &noCoreFile);
      TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
      pty.type(key.bytes);
      takeEvents(host, 1);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == key.signal) << key.bytes;
    EXPECT_TRUE(sameSettings(pty.settings(), before)) << key.bytes;
  }

  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
  host.setInputMode(host.inputMode() & ~kProcessedInput);
  pty.type("\x1b[99;5u");
  EXPECT_EQ(takeEvents(host, 2), pressed('C', 3, ControlKey::kLeftCtrl));
}

// kitty sends its signal keys as sequences: the host gives the modes up and reads up to the
// answer before it signals, so that the key's release, encoded, does not come after the
// process has ended.
TEST(TerminalHostOnATerminal, ASignalKeyGivesTheModesUpFirst) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
    host.flush();  // the request goes with the first frame
    takeEvents(host, 1, 500);
    _exit(0);
  }
  ASSERT_TRUE(isSent(pty, KeyboardModes::kRequest));
  pty.type("\x1b[?31u\x1b[92;5u");
  ASSERT_TRUE(isSent(pty, kReleaseAndAsk));
  pty.type("\x1b[92;1:3u\x1b[?0u");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT);
  EXPECT_EQ(leftForTheNextReader(pty), "") << "input left after the signal";
}

TEST(TerminalHostOnATerminal, PutsTheSettingsBackWhileStopped) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.settings();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a group of its own in the test's session, which the stop does stop
    TerminalHost host(pty.terminal(), pty.terminal(), "UTF-8");
    host.flush();  // the keyboard's modes go out with a frame
    raise(SIGTSTP);
    host.pendingInputEvents();  // the host takes the signals that came when it looks for keys
    host.flush();
    host.close();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  EXPECT_EQ(pty.shown(), std::string(KeyboardModes::kRequest) + KeyboardModes::kRelease);
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  // A terminal that has no foreground group for us to compare with (it is not the child's
  // controlling terminal) counts as ours: continued, the host asks for the modes again, and
  // close gives them up.
  EXPECT_EQ(pty.shown(), std::string(KeyboardModes::kRequest) + KeyboardModes::kRelease);
}

// ---- Redirections ----

TEST(TerminalHostRedirected, OutputNotATerminalShowsNothingAndFailsTheQuery) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  Pipe output;
  TerminalHost host(pty.terminal(), output.write, "UTF-8");
  ScreenBufferInfo info{};
  info.window = {1, 2, 3, 4};
  info.attributes = 0x55;
  info.cursor = {7, 8};
  host.getScreenBufferInfo(info);
  EXPECT_EQ(info.window.right, 3);
  EXPECT_EQ(info.attributes, 0x55);
  EXPECT_EQ(info.cursor.column, 7);

  host.fillCharacter(' ', 80, {0, 0});
  host.writeCharacter('x', {0, 0});
  host.scrollRectangle({0, 1, 9, 3}, {0, 0, 9, 3}, {0, 0}, ' ', 0x07);
  host.setCursorPosition({0, 0});
  host.close();
  output.closeWrite();
  char byte;
  EXPECT_EQ(::read(output.read, &byte, 1), 0);  // nothing was written
}

TEST(TerminalHostRedirected, InputFromAPipeIsTypedKeysAndItsEndAnEnterForEveryWait) {
  Pipe input;
  const std::string bytes = "x\r\ny\n";
  ASSERT_EQ(::write(input.write, bytes.data(), bytes.size()), 5);
  input.closeWrite();
  TerminalHost host(input.read, STDERR_FILENO, "UTF-8");
  EXPECT_EQ(host.inputMode(), 0u);
  EXPECT_EQ(takeEvents(host, 10),
            joined({pressed('X', 'x'), kEnter, pressed('Y', 'y'), kEnter, kEnter}));
  EXPECT_EQ(takeEvents(host, 2), kEnter);
  EXPECT_EQ(takeEvents(host, 2), kEnter);
}

TEST(TerminalHostRedirected, InputFromAnEmptyFileIsAnEnterAtOnce) {
  const int empty = open("/dev/null", O_RDONLY);
  ASSERT_GE(empty, 0);
  TerminalHost host(empty, STDERR_FILENO, "UTF-8");
  EXPECT_EQ(takeEvents(host, 2, 2), kEnter);
  ::close(empty);
}

TEST(TerminalHostRedirected, ALoneEscAtTheEndOfInputIsTheEscKey) {
  Pipe input;
  ASSERT_EQ(::write(input.write, "\x1b", 1), 1);
  input.closeWrite();
  TerminalHost host(input.read, STDERR_FILENO, "UTF-8");
  EXPECT_EQ(takeEvents(host, 4), joined({pressed(VirtualKey::kEscape, 27), kEnter}));
}

}  // namespace
