#include "session/keyboard_modes.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

#include "session/write_all.h"

namespace {

// kitty keeps the flags on a stack: a second push would need a second pop. So the modes are
// asked for only when not in force, and given up only when asked for (on SIGCONT both the stop
// handler and the continue handler come back to raw mode).
volatile sig_atomic_t requested = 0;
volatile sig_atomic_t waitsForFrame = 0;  // requested, and not sent yet: the next frame sends it
volatile sig_atomic_t sending = static_cast<sig_atomic_t>(KeyboardModes::Sending::AtOnce);

KeyboardModes::Sending sendingNow() {
  return static_cast<KeyboardModes::Sending>(sending);
}

}  // namespace

void KeyboardModes::setSending(Sending how) {
  sending = static_cast<sig_atomic_t>(how);
}

void KeyboardModes::request(int fd) {
  if (requested || sendingNow() == Sending::Never) return;
  requested = 1;
  if (sendingNow() == Sending::WithFrames) {
    waitsForFrame = 1;
    return;
  }
  WriteAll::write(fd, kRequest, sizeof kRequest - 1);
}

bool KeyboardModes::release(int fd, bool ask) {
  if (!requested) return false;
  requested = 0;
  if (waitsForFrame) {
    waitsForFrame = 0;
    return false;
  }
  static constexpr char kReleaseAndAsk[] = "\x1b[<u\x1b[>4m\x1b[?u";
  static_assert(sizeof kReleaseAndAsk == sizeof kRelease + sizeof kAskFlags - 1);
  const char* bytes = ask ? kReleaseAndAsk : kRelease;
  const size_t count = ask ? sizeof kReleaseAndAsk - 1 : sizeof kRelease - 1;
  return WriteAll::write(fd, bytes, count) == WriteAll::Outcome::Written && ask;
}

void KeyboardModes::forget() {
  requested = 0;
  waitsForFrame = 0;
}

bool KeyboardModes::takeRequestForFrame() {
  if (!waitsForFrame) return false;
  waitsForFrame = 0;
  return true;
}

bool KeyboardModes::takeReleaseForFrame() {
  if (sendingNow() != Sending::WithFrames || !requested) return false;
  requested = 0;
  if (waitsForFrame) {
    waitsForFrame = 0;
    return false;
  }
  return true;
}

void KeyboardModes::SignalKeys::takeFrom(const termios* settings) {
  on_ = settings != nullptr && (settings->c_lflag & ISIG) != 0;
  for (uint64_t& word : keys_) word = 0;
  if (!on_) return;
  interrupt_ = settings->c_cc[VINTR];
  quit_ = settings->c_cc[VQUIT];
  suspend_ = settings->c_cc[VSUSP];
  for (const uint8_t key : {interrupt_, quit_, suspend_}) {
    if (key != _POSIX_VDISABLE) keys_[key >> 6] |= uint64_t{1} << (key & 63);
  }
}

int KeyboardModes::SignalKeys::signalOf(uint8_t character) const {
  if (!on_ || character == _POSIX_VDISABLE) return 0;
  if (character == interrupt_) return SIGINT;
  if (character == quit_) return SIGQUIT;
  if (character == suspend_) return SIGTSTP;
  return 0;
}

void KeyboardModes::signalForeground(int fd, int signal) {
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground > 0) {
    kill(-foreground, signal);
  } else {
    raise(signal);
  }
}
