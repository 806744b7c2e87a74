#include "platform/posix/terminal/keyboard_modes.h"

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

}  // namespace

void KeyboardModes::request(int fd) {
  writeAll(fd, kRequest);
}

void KeyboardModes::release(int fd) {
  writeAll(fd, kRelease);
}
