/*
 * Loops over partial writes until the buffer is used up, polling only after a refused write, while
 * the outer function shields the caller's errno.
 */
#include "session/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

WriteAll::Outcome writeEverything(int fd, const char* bytes, size_t count, int stallMilliseconds) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd output{fd, POLLOUT, 0};
      const int ready = poll(&output, 1, stallMilliseconds);
      // A poll cut short by a signal falls through to another write, and any later wait gets the
      // full time again.
      if (ready == 0 || (ready < 0 && errno != EINTR)) return WriteAll::Outcome::Stalled;
    } else {
      // A write that returns 0 also ends here, so the loop cannot spin without progress.
      return WriteAll::Outcome::Failed;
    }
  }
  return WriteAll::Outcome::Written;
}

}  // namespace

WriteAll::Outcome WriteAll::write(int fd, const char* bytes, size_t count, int stallMilliseconds) {
  const int savedErrno = errno;
  const Outcome outcome = writeEverything(fd, bytes, count, stallMilliseconds);
  errno = savedErrno;
  return outcome;
}
