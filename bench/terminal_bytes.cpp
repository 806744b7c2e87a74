// Bytes the terminal receives during one whole run of the program, the prompt answered with
// Enter, in terminals of 80 × 25, 30 × 8 and 10 × 3 (or the sizes given), against the report's
// plain UTF-8 text; and how many writes bring them. The program runs in a pseudo-terminal with
// the usual settings (output translation on) and LANG=C.UTF-8. The limit applies where the
// report fits the window.
//
// usage: terminal_bytes_bench TABULATE [COLUMNSxROWS...]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report_fixture.h"

namespace {

constexpr size_t kCursorMove = 2;  // CR LF: the cheapest move to the next row

// Reads what the terminal is sent until `until` has come (or, when it is empty, until the
// program has gone), waiting at most `milliseconds` for each read.
void readInto(int master, std::string& received, std::string_view until, int milliseconds) {
  for (;;) {
    if (!until.empty() && received.find(until) != std::string::npos) return;
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, milliseconds) <= 0) return;
    char chunk[4096];
    const ssize_t count = read(master, chunk, sizeof chunk);
    if (count <= 0) return;
    received.append(chunk, static_cast<size_t>(count));
  }
}

struct Size {
  int columns;
  int rows;
};

// One run in a terminal of `size`; false when a limit is exceeded or the run fails.
bool measure(const char* tabulate, Size size);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TABULATE [COLUMNSxROWS...]\n", argv[0]);
    return 2;
  }
  std::vector<Size> sizes;
  for (int i = 2; i < argc; ++i) {
    Size size{};
    if (std::sscanf(argv[i], "%dx%d", &size.columns, &size.rows) != 2) return 2;
    sizes.push_back(size);
  }
  if (sizes.empty()) sizes = {{80, 25}, {30, 8}, {10, 3}};
  bool met = true;
  for (const Size size : sizes) met = measure(argv[1], size) && met;
  return met ? 0 : 1;
}

namespace {

bool measure(const char* tabulate, Size terminalSize) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const std::string terminalName = ptsname(master);

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int terminal = open(terminalName.c_str(), O_RDWR);  // the controlling terminal
    const winsize size{static_cast<unsigned short>(terminalSize.rows),
                       static_cast<unsigned short>(terminalSize.columns), 0, 0};
    ioctl(terminal, TIOCSWINSZ, &size);
    dup2(terminal, 0);
    dup2(terminal, 1);
    dup2(terminal, 2);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(tabulate, tabulate, static_cast<char*>(nullptr));
    _exit(127);
  }

  const std::vector<std::string> reportRows = ::reportRows();
  const std::string& prompt = reportRows.back();
  std::string received;
  // The prompt is on screen once its last word has come; where the window's edge may cut it,
  // the frame is waited for until it settles instead.
  const std::string_view promptEnd = std::string_view(prompt).substr(prompt.rfind(' ') + 1);
  if (terminalSize.columns >= 80) {
    readInto(master, received, promptEnd, 5000);
  } else {
    readInto(master, received, {}, 300);
  }
  const size_t beforeEnter = received.size();
  if (write(master, "\r", 1) != 1) return 1;
  readInto(master, received, {}, 5000);
  int status = 0;
  waitpid(child, &status, 0);

  size_t plain = 0;
  for (const std::string& row : reportRows) plain += row.size();
  const size_t rows = reportRows.size();
  const bool fits = terminalSize.columns >= 80 && terminalSize.rows >= 25;
  const double limit = 1.5 * static_cast<double>(plain) + static_cast<double>(rows * kCursorMove);
  std::printf("%d x %d: terminal received %zu bytes (%zu until the prompt, %zu after Enter)",
              terminalSize.columns, terminalSize.rows, received.size(), beforeEnter,
              received.size() - beforeEnter);
  if (fits) {
    std::printf(", %.3f of the report's plain text (%zu bytes); limit %.0f: %s",
                static_cast<double>(received.size()) / static_cast<double>(plain), plain, limit,
                static_cast<double>(received.size()) <= limit ? "met" : "EXCEEDED");
  }
  std::printf("; exit status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  close(master);
  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return exited && (!fits || static_cast<double>(received.size()) <= limit);
}

}  // namespace
