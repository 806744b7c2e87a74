// Records what a terminal sends for keys, for the decoder's fixtures: standard input in raw
// mode with the keyboard modes asked for, as the terminal host has them, and every burst of
// bytes (bytes less than 150 ms apart) written as one line of OUTPUT, escaped as in C ("\x1b[A").
// Ends after SILENCE seconds without input (default 3).
//
// usage: key_logger OUTPUT [SILENCE]

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "session/terminal_session.h"

namespace {

constexpr int kBurstGapMilliseconds = 150;

std::string escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      text += code;
    }
  }
  return text;
}

// The bytes that arrive within `gap` of each other, the first within `wait` (milliseconds).
std::string nextBurst(int wait, int gap) {
  std::string burst;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (poll(&input, 1, burst.empty() ? wait : gap) > 0) {
    char bytes[256];
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) break;
    burst.append(bytes, static_cast<size_t>(count));
  }
  return burst;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: key_logger OUTPUT [SILENCE]\n");
    return 2;
  }
  const int silence = argc > 2 ? std::atoi(argv[2]) * 1000 : 3000;
  FILE* output = std::fopen(argv[1], "w");
  if (output == nullptr || !TerminalSession::enter(STDIN_FILENO, false)) return 1;
  for (;;) {
    const std::string burst = nextBurst(silence, kBurstGapMilliseconds);
    if (burst.empty()) break;
    std::fprintf(output, "%s\n", escaped(burst).c_str());
    std::fflush(output);
  }
  TerminalSession::leave();
  std::fclose(output);
  return 0;
}
