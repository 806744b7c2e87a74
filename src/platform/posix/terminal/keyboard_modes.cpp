#include "keyboard_modes.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

// All of it, unless the terminal has gone; errno as it was (the callers include handlers).
template <size_t N>
void writeAll(int fd, const char (&bytes)[N]) {
  const int savedErrno = errno;
  const char* next = bytes;
  size_t left = N - 1;
  while (left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written > 0) {
      next += written;
      left -= static_cast<size_t>(written);
    } else if (!(written < 0 && errno == EINTR)) {
      break;
    }
  }
  errno = savedErrno;
}

// kitty keeps the flags on a stack: a second push would need a second pop. So the modes are
// asked for only when not in force, and given up only when asked for (on SIGCONT both the stop
// handler and the continue handler come back to raw mode).
volatile sig_atomic_t requested = 0;

}  // namespace

void KeyboardModes::request(int fd) {
  if (requested) return;
  requested = 1;
  writeAll(fd, kRequest);
}

void KeyboardModes::release(int fd) {
  if (!requested) return;
  requested = 0;
  writeAll(fd, kRelease);
}

void KeyboardModes::SignalKeys::read(int fd) {
  termios settings{};
  on_ = tcgetattr(fd, &settings) == 0 && (settings.c_lflag & ISIG) != 0;
  interrupt_ = settings.c_cc[VINTR];
  quit_ = settings.c_cc[VQUIT];
  suspend_ = settings.c_cc[VSUSP];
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
