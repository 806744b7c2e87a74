// Keeps one program of a wine prefix running while the test programs run in it.
//
// Whenever no program of a prefix is running, wine shuts the prefix's services down, and a
// program that starts in that moment loses its connection to wine's server and ends before its
// first line. Tests start and end one after another, so such moments come often; with this
// program running all along they never come. Its services also start under it, with its output
// (a file) rather than the output pipe of whichever test started first, so no test waits for
// them to end.
//
// It says "ready" once it runs, then waits. The last test ends it (wine-run.sh --stop); should
// that never run, it ends by itself after half an hour.
#include <windows.h>

#include <cstdio>

int main() {
  std::puts("ready");
  std::fflush(stdout);
  Sleep(30 * 60 * 1000);
  return 0;
}
