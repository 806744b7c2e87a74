#pragma once

// The line ends of a byte stream (standard input from a pipe or a file), as every host that
// reads one as typed keys takes them: CR and LF each end a line, and a CR LF pair ends one, even
// when a read ends between the two.

#include <cstdint>

#include "console/control_bytes.h"

class StreamLineEnds {
 public:
  enum class Meaning { LineEnd, RestOfPair, Other };

  constexpr Meaning read(uint8_t byte) {
    const bool restOfPair = afterCarriageReturn_ && byte == kLineFeed;
    afterCarriageReturn_ = byte == kCarriageReturn;
    if (restOfPair) return Meaning::RestOfPair;
    return byte == kCarriageReturn || byte == kLineFeed ? Meaning::LineEnd : Meaning::Other;
  }
  // Forgets a CR just read: the next byte starts afresh.
  constexpr void reset() { afterCarriageReturn_ = false; }

 private:
  bool afterCarriageReturn_ = false;  // the last byte was a CR: a LF now belongs to it
};
