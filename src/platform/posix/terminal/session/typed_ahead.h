#pragma once

// The keys typed before raw mode. Until the terminal is switched to raw mode its driver reads
// the keys by the user's settings, and translates them as it reads them: with ICRNL the CR of
// Enter is stored as a line feed (which raw mode reads as Ctrl+Enter), with INLCR a line feed
// as a CR, with IGNCR a CR is dropped. The bytes already waiting when raw mode comes were read
// so; the bytes after it arrive as typed. So the count of bytes waiting is taken right after
// the switch, and that many bytes read afterwards get their translation undone: each byte
// means what it meant when it was typed. Where a stored byte may stand for either (ICRNL alone
// makes both CR and LF a line feed), it is Enter. A dropped CR is gone; IUCLC's case folding
// and ISTRIP's eighth bit cannot be undone.
//
// Counted after the switch, a byte that comes between the switch and the count (a few
// microseconds) is counted though it came as typed: under ICRNL that changes nothing but for a
// Ctrl+J (a line feed typed), which is then read as Enter. Counted before, an Enter in the same
// moment would be read as Ctrl+Enter; no order of the two calls closes the moment, and this
// one costs the rarer key. Raw mode makes the driver count every byte it holds, those of a
// line still unfinished in canonical mode too.

#include <termios.h>

#include <csignal>
#include <cstdint>

namespace TypedAhead {

namespace detail {
inline volatile std::sig_atomic_t waiting = 0;  // bytes noted and not yet read
uint8_t takeNoted(uint8_t byte);
}  // namespace detail

// Notes how many bytes wait on the terminal `fd` and the input flags `inputFlags` they were
// read under. Called right after raw mode is set with TCSANOW. Async-signal-safe (one ioctl): the
// return to the foreground calls it from a signal handler too. The count replaces the one noted
// before: the bytes still unread from then are among those waiting now.
void note(int fd, tcflag_t inputFlags);

// Whether bytes noted as waiting are still to be read.
inline bool noted() {
  return detail::waiting > 0;
}

// Counts one byte read from the terminal and gives it as it was typed: translated back while
// bytes noted as waiting are left, else as it is.
inline uint8_t take(uint8_t byte) {
  return detail::waiting <= 0 ? byte : detail::takeNoted(byte);
}

}  // namespace TypedAhead
