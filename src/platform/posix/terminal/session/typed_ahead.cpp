#include "session/typed_ahead.h"

#include <signal.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace {

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

// Written by note(), which a signal handler may call, and read by take().
volatile sig_atomic_t lineFeedWasEnter = 0;   // a stored LF was typed as CR
volatile sig_atomic_t returnWasLineFeed = 0;  // a stored CR was typed as LF

}  // namespace

// The driver turns a typed CR into nothing (IGNCR) or a LF (ICRNL), and a typed LF into a CR
// (INLCR); these are undone.
void TypedAhead::note(int fd, tcflag_t inputFlags) {
  const int savedErrno = errno;
  int count = 0;
  if (ioctl(fd, FIONREAD, &count) != 0 || count < 0) count = 0;
  const bool crToLf = (inputFlags & ICRNL) != 0 && (inputFlags & IGNCR) == 0;
  const bool lfToCr = (inputFlags & INLCR) != 0;
  lineFeedWasEnter = crToLf ? 1 : 0;
  returnWasLineFeed = lfToCr && (inputFlags & (ICRNL | IGNCR)) != 0 ? 1 : 0;
  detail::waiting = count;
  errno = savedErrno;
}

uint8_t TypedAhead::detail::takeNoted(uint8_t byte) {
  waiting = waiting - 1;
  if (byte == kLineFeed && lineFeedWasEnter) return kCarriageReturn;
  if (byte == kCarriageReturn && returnWasLineFeed) return kLineFeed;
  return byte;
}
