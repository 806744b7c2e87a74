#pragma once

// The one loop that writes a whole buffer to a descriptor, for the terminal's frames, the
// keyboard modes (from signal handlers too) and standard error.

#include <cstddef>

namespace WriteAll {

enum class Outcome {
  Written,  // every byte
  Stalled,  // the descriptor took nothing more for the time allowed (non-blocking, full)
  Failed,   // the descriptor refused the rest (gone, closed, an error)
  Woken,    // the wake descriptor became readable while the descriptor took nothing
};

// Writes `count` bytes to `fd`. A write interrupted by a signal is made again; a descriptor
// that takes nothing for now (O_NONBLOCK) is waited for with poll(), up to
// `stallMilliseconds` each time (-1: as long as it takes), then the rest is given up. That
// wait ends too when `wakeFd` (if not -1) is readable. `written`, if given, gets the bytes
// written. Async-signal-safe (write and poll only); errno is left as it was.
Outcome write(int fd, const char* bytes, size_t count, int stallMilliseconds = 0, int wakeFd = -1,
              size_t* written = nullptr);

}  // namespace WriteAll
