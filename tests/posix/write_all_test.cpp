#include "session/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A pipe whose buffer is full: nothing more goes in until its reader reads.
struct FullPipe {
  int read = -1;
  int write = -1;
  std::string filler;  // what fills it, in order
  FullPipe() {
    int ends[2];
    if (pipe(ends) != 0) return;
    read = ends[0];
    write = ends[1];
    fcntl(write, F_SETFL, fcntl(write, F_GETFL) | O_NONBLOCK);
    const std::string chunk(4096, 'f');
    for (;;) {
      const ssize_t taken = ::write(write, chunk.data(), chunk.size());
      if (taken <= 0) break;
      filler.append(chunk.data(), static_cast<size_t>(taken));
    }
    for (char one = 'f'; ::write(write, &one, 1) == 1;) filler += one;
  }
  ~FullPipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  void setBlocking() const { fcntl(write, F_SETFL, fcntl(write, F_GETFL) & ~O_NONBLOCK); }
  // Everything in the pipe, once the writer's end is closed.
  std::string drain() {
    ::close(write);
    write = -1;
    std::string bytes;
    char chunk[4096];
    for (ssize_t count; (count = ::read(read, chunk, sizeof chunk)) > 0;) {
      bytes.append(chunk, static_cast<size_t>(count));
    }
    return bytes;
  }
};

// The state letter of the thread `tid` of this process ('S': asleep in a wait).
char threadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

// Polls until the thread sleeps (at most a minute).
bool sleeps(pid_t tid) {
  for (int i = 0; i < 6000; ++i) {
    if (threadState(tid) == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void onSignal(int) {}

// A blocking write that a signal interrupts before it wrote anything (a handler without
// SA_RESTART: write returns EINTR) is made again, and every byte arrives once, in order.
TEST(WriteAll, AWriteInterruptedBeforeItsFirstByteIsMadeAgain) {
  struct sigaction action = {};
  action.sa_handler = onSignal;
  struct sigaction previous = {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  FullPipe pipe;
  ASSERT_GE(pipe.write, 0);
  pipe.setBlocking();
  const std::string payload = "the frame";
  std::atomic<pid_t> writer{0};
  std::atomic<int> outcome{-1};
  pthread_t thread{};
  std::thread writing([&] {
    thread = pthread_self();
    writer = static_cast<pid_t>(syscall(SYS_gettid));
    outcome = static_cast<int>(WriteAll::write(pipe.write, payload.data(), payload.size()));
  });
  while (writer == 0) std::this_thread::yield();
  ASSERT_TRUE(sleeps(writer));
  pthread_kill(thread, SIGUSR1);
  ASSERT_TRUE(sleeps(writer));  // back in the write
  std::string read(pipe.filler.size() + payload.size(), '\0');
  size_t got = 0;
  while (got < read.size()) {
    const ssize_t count = ::read(pipe.read, read.data() + got, read.size() - got);
    ASSERT_GT(count, 0);
    got += static_cast<size_t>(count);
  }
  writing.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(outcome, static_cast<int>(WriteAll::Outcome::Written));
  EXPECT_EQ(read, pipe.filler + payload);
}

// A descriptor that takes nothing for now: the outcome, and how many bytes went.
TEST(WriteAll, TellsWhyItStoppedAndHowMuchWent) {
  {
    FullPipe pipe;  // non-blocking and full: the wait runs out
    size_t written = 1;
    EXPECT_EQ(WriteAll::write(pipe.write, "abc", 3, 50, -1, &written), WriteAll::Outcome::Stalled);
    EXPECT_EQ(written, 0u);
  }
  {
    FullPipe pipe;  // the wake descriptor is readable: the wait ends at once
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    ASSERT_EQ(::write(wake[1], "w", 1), 1);
    size_t written = 1;
    EXPECT_EQ(WriteAll::write(pipe.write, "abc", 3, -1, wake[0], &written),
              WriteAll::Outcome::Woken);
    EXPECT_EQ(written, 0u);
    ::close(wake[0]);
    ::close(wake[1]);
  }
  {
    int ends[2];  // the reader has gone: the rest is refused
    ASSERT_EQ(pipe(ends), 0);
    ::close(ends[0]);
    const sighandler_t was = signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(WriteAll::write(ends[1], "abc", 3), WriteAll::Outcome::Failed);
    signal(SIGPIPE, was);
    ::close(ends[1]);
  }
}

}  // namespace
