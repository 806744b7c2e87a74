/*
 * Tries write() first and polls only once the descriptor takes nothing, so a readable wake
 * descriptor does not cut short a write that still goes through.
 */
#include "session/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

WriteAll::Outcome writeEverything(int fd, const char* bytes, size_t count, int stallMilliseconds,
                                  int wakeFd, size_t& written) {
  while (written < count) {
    const ssize_t taken = ::write(fd, bytes + written, count - written);
    if (taken > 0) {
      written += static_cast<size_t>(taken);
    } else if (taken < 0 && errno == EINTR) {
      continue;
    } else if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready[] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
      // Without a wake descriptor only the first entry is polled, and the second keeps its revents
      // of 0.
      const int events = poll(ready, wakeFd >= 0 ? 2 : 1, stallMilliseconds);
      if (events == 0 || (events < 0 && errno != EINTR)) return WriteAll::Outcome::Stalled;
      // Any other event, an error on `fd` included, goes back to write(), which tells the outcome.
      if (events > 0 && (ready[1].revents & POLLIN) != 0) return WriteAll::Outcome::Woken;
    } else {
      // A write() that returns 0 ends here too, rather than looping.
      return WriteAll::Outcome::Failed;
    }
  }
  return WriteAll::Outcome::Written;
}

}  // namespace

WriteAll::Outcome WriteAll::write(int fd, const char* bytes, size_t count, int stallMilliseconds,
                                  int wakeFd, size_t* written) {
  const int savedErrno = errno;
  size_t done = 0;
  const Outcome outcome = writeEverything(fd, bytes, count, stallMilliseconds, wakeFd, done);
  if (written != nullptr) *written = done;
  errno = savedErrno;
  return outcome;
}
