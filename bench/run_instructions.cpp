// Instructions of the whole run, from exec to exit, counted by callgrind: tabulate against a
// careful static C peer (plain_report.c) that does the same terminal work. Each runs with
// standard input and error on a pseudo-terminal of the given size (and standard output on it,
// or in a file), LANG=ru_RU.UTF-8, and gets Enter once it waits for a key: once its one thread
// sleeps in a read or a poll.
//
// usage: run_instructions_bench TABULATE PEER [COLUMNSxROWS...]   (default: 80x25 200x60
// 1000x500, and 80x25 with standard output to a file)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
  int columns;
  int rows;
  bool toFile;   // standard output to a file, not the terminal
  double limit;  // the ratio the case must stay within; 0: none
};

// True when process `pid` sleeps in a call that waits for input: the state of /proc/PID/stat
// and the call of /proc/PID/syscall.
bool waitsForInput(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S') {
    return false;
  }
  std::ifstream syscallFile("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(syscallFile >> number)) return false;
  return number == SYS_read || number == SYS_poll || number == SYS_ppoll || number == SYS_select ||
         number == SYS_pselect6;
}

// Reads whatever the terminal was sent, so that the program never blocks on a full terminal.
void drain(int master, int milliseconds) {
  pollfd ready{master, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return;
  char chunk[65536];
  if (read(master, chunk, sizeof chunk) <= 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The instructions of one run of `program`, or -1 when the run failed.
long long instructions(const std::string& program, const Case& c, const std::string& work) {
  const std::string counts = work + "/callgrind.out";
  const std::string output = work + "/output";
  std::remove(counts.c_str());
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const std::string terminalName = ptsname(master);

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int terminal = open(terminalName.c_str(), O_RDWR);  // the controlling terminal
    const winsize size{static_cast<unsigned short>(c.rows), static_cast<unsigned short>(c.columns),
                       0, 0};
    ioctl(terminal, TIOCSWINSZ, &size);
    dup2(terminal, 0);
    dup2(terminal, 2);
    if (c.toFile) {
      const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(file, 1);
    } else {
      dup2(terminal, 1);
    }
    setenv("LANG", "ru_RU.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("TERM", "xterm", 1);
    const std::string outFile = "--callgrind-out-file=" + counts;
    execlp("valgrind", "valgrind", "-q", "--tool=callgrind", outFile.c_str(), program.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }

  // Enter once the program waits for a key (seen twice in a row, a little apart).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int seen = 0;
  while (seen < 2 && std::chrono::steady_clock::now() < deadline) {
    drain(master, 20);
    seen = waitsForInput(child) ? seen + 1 : 0;
  }
  int status = 0;
  if (seen < 2 || write(master, "\r", 1) != 1) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(master);
    return -1;
  }
  while (waitpid(child, &status, WNOHANG) == 0) drain(master, 20);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;

  std::ifstream in(counts);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0) return std::atoll(line.c_str() + 8);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TABULATE PEER [COLUMNSxROWS...]\n", argv[0]);
    return 2;
  }
  std::vector<Case> cases;
  for (int i = 3; i < argc; ++i) {
    Case c{0, 0, false, 0};
    if (std::sscanf(argv[i], "%dx%d", &c.columns, &c.rows) != 2) return 2;
    cases.push_back(c);
  }
  if (cases.empty()) {
    cases = {
        {80, 25, false, 1.5}, {200, 60, false, 0}, {1000, 500, false, 1.5}, {80, 25, true, 1.2}};
  }
  char pattern[] = "/tmp/run_instructions.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const std::string work = pattern;

  bool met = true;
  for (const Case& c : cases) {
    const long long ours = instructions(argv[1], c, work);
    const long long peer = instructions(argv[2], c, work);
    char where[48];
    std::snprintf(where, sizeof where, "%d x %d%s", c.columns, c.rows,
                  c.toFile ? ", output to a file" : "");
    if (ours < 0 || peer < 0) {
      std::printf("%-30s a run failed\n", where);
      met = false;
      continue;
    }
    const double ratio = static_cast<double>(ours) / static_cast<double>(peer);
    std::printf("%-30s tabulate %9lld, static C peer %9lld instructions: %.2f", where, ours, peer,
                ratio);
    if (c.limit > 0) {
      std::printf(" (target <= %.1f: %s)", c.limit, ratio <= c.limit ? "met" : "EXCEEDED");
      met = met && ratio <= c.limit;
    }
    std::printf("\n");
  }
  std::remove((work + "/callgrind.out").c_str());
  std::remove((work + "/output").c_str());
  rmdir(work.c_str());
  return met ? 0 : 1;
}
