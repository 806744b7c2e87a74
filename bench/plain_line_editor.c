/* The peer of the line editor's key cost: a plain C read loop in raw mode that implements the
 * same key table for the keys of the measured mixes. Letters overtype (254 at most, the rest
 * dropped without echo), Home and Left move back with BS, Right and End echo the bytes again,
 * Enter ends the line. It reads what the terminal has, 256 bytes at a time, and echoes each
 * read's keys in one write; Home's backspaces and End's bytes go into it as runs.
 *
 * Built with -DKEEP_REST it never reads past the Enter, so that what was typed after it stays
 * with the terminal for the next program: it asks how much is waiting (FIONREAD) once a burst,
 * reads one byte at a time, or the two after an Esc together, and echoes once a burst. */
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

enum { kMaxLine = 254 };

static unsigned char line[kMaxLine + 2];
static int cursor, length;
static unsigned char echo[64 * 1024];
static size_t echoed;

static void put(unsigned char byte) {
  if (echoed < sizeof echo) echo[echoed++] = byte;
}

static void home(void) {
  if (echoed + (size_t)cursor > sizeof echo) return;
  memset(echo + echoed, '\b', (size_t)cursor);
  echoed += (size_t)cursor;
  cursor = 0;
}

static void end(void) {
  const size_t run = (size_t)(length - cursor);
  if (echoed + run > sizeof echo) return;
  memcpy(echo + echoed, line + cursor, run);
  echoed += run;
  cursor = length;
}

static void left(void) {
  if (cursor > 0) {
    --cursor;
    put('\b');
  }
}

static void right(void) {
  if (cursor < length) put(line[cursor++]);
}

static void type(unsigned char byte) {
  if (cursor >= kMaxLine) return;
  line[cursor++] = byte;
  if (cursor > length) length = cursor;
  put(byte);
}

int main(void) {
  struct termios saved, raw;
  tcgetattr(0, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  fputs("prompt: ", stdout);
  fflush(stdout);

  int state = 0; /* 0 between keys, 1 after Esc, 2 after Esc [ or Esc O */
  int done = 0;
  while (!done) {
    unsigned char bytes[256];
#ifdef KEEP_REST
    int waiting = 0;
    if (ioctl(0, FIONREAD, &waiting) < 0 || waiting < 1) waiting = 1;
    if (waiting > (int)sizeof bytes) waiting = (int)sizeof bytes;
    ssize_t count = 0;
    while (count < waiting && !done) {
      const size_t want = state == 1 && waiting - count >= 2 ? 2 : 1;
      const ssize_t got = read(0, bytes + count, want);
      if (got <= 0) {
        done = 1;
        break;
      }
      for (ssize_t i = count; i < count + got && !done; ++i) {
        const unsigned char byte = bytes[i];
#else
    const ssize_t count = read(0, bytes, sizeof bytes);
    if (count <= 0) break;
    for (ssize_t i = 0; i < count && !done; ++i) {
      {
        const unsigned char byte = bytes[i];
#endif
        if (state == 1) {
          state = byte == '[' || byte == 'O' ? 2 : 0;
        } else if (state == 2) {
          state = 0;
          switch (byte) {
            case 'D': left(); break;
            case 'C': right(); break;
            case 'H': home(); break;
            case 'F': end(); break;
            default: break;
          }
        } else if (byte == 27) {
          state = 1;
        } else if (byte == '\r') {
          put('\r');
          put('\n');
          done = 1;
        } else if (byte >= 32) {
          type(byte);
        }
      }
#ifdef KEEP_REST
      count += got;
#endif
    }
    if (echoed > 0) {
      if (write(1, echo, echoed) < 0) break;
      echoed = 0;
    }
  }
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
