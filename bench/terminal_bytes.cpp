// Bytes the terminal receives during one whole run of the program in an 80 × 25 terminal, the
// prompt answered with Enter, against the report's plain UTF-8 text. The program runs in a
// pseudo-terminal with the usual settings (output translation on) and LANG=C.UTF-8.
//
// usage: terminal_bytes_bench TABULATE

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TABULATE\n", argv[0]);
    return 2;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const std::string terminalName = ptsname(master);

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int terminal = open(terminalName.c_str(), O_RDWR);  // the controlling terminal
    const winsize size{25, 80, 0, 0};
    ioctl(terminal, TIOCSWINSZ, &size);
    dup2(terminal, 0);
    dup2(terminal, 1);
    dup2(terminal, 2);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }

  // The prompt is on screen once its last word has come.
  const std::vector<std::string> reportRows = ::reportRows();
  const std::string& prompt = reportRows.back();
  std::string received;
  readInto(master, received, std::string_view(prompt).substr(prompt.rfind(' ') + 1), 5000);
  const size_t beforeEnter = received.size();
  if (write(master, "\r", 1) != 1) return 1;
  readInto(master, received, {}, 5000);
  int status = 0;
  waitpid(child, &status, 0);

  size_t plain = 0;
  for (const std::string& row : reportRows) plain += row.size();
  const size_t rows = reportRows.size();
  const double limit = 1.5 * static_cast<double>(plain) + static_cast<double>(rows * kCursorMove);
  std::printf("terminal received:   %zu bytes (%zu until the prompt, %zu after Enter)\n",
              received.size(), beforeEnter, received.size() - beforeEnter);
  std::printf("report's plain text: %zu bytes in %zu rows\n", plain, rows);
  std::printf("ratio:               %.3f of the plain text\n",
              static_cast<double>(received.size()) / static_cast<double>(plain));
  std::printf("limit:               %.0f bytes (1.5 x plain + %zu per row): %s\n", limit,
              kCursorMove, static_cast<double>(received.size()) <= limit ? "met" : "EXCEEDED");
  std::printf("exit status:         %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return static_cast<double>(received.size()) <= limit ? 0 : 1;
}
