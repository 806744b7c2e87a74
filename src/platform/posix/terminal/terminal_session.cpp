#include "platform/posix/terminal/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/terminal/keyboard_modes.h"  // given up and asked for with the settings

namespace {

// Signals that end (or stop) the process with the terminal settings put back first.
constexpr int kEndingSignals[] = {SIGHUP,  SIGTERM, SIGQUIT, SIGINT,
                                  SIGSEGV, SIGBUS,  SIGILL,  SIGABRT};

// All of the session's state is plain data written before the handlers are installed, or a
// sig_atomic_t flag: the handlers read and write nothing else.
struct Session {
  int fd = -1;                           // the terminal in raw mode
  termios saved{};                       // its settings before the session
  termios raw{};                         // its settings during the session
  volatile sig_atomic_t active = 0;      // raw mode is in force
  volatile sig_atomic_t resized = 0;     // a SIGWINCH came and was not yet taken
  volatile sig_atomic_t resumed = 0;     // a SIGCONT came and was not yet taken
  struct sigaction previous[NSIG] = {};  // the dispositions found, for the handled signals
  bool handled[NSIG] = {};               // which signals have our handler
};

Session session;

bool isFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL;
}

// Async-signal-safe: tcsetattr, sigaction and raise only (and, below, sigprocmask, tcgetpgrp
// and getpgrp).
void onEndingSignal(int signal, siginfo_t* info, void*) {
  if (session.active) tcsetattr(session.fd, TCSANOW, &session.saved);
  if (session.active) KeyboardModes::release(session.fd);
  sigaction(signal, &session.previous[signal], nullptr);
  // A fault returns to the faulting instruction, which faults again under the old disposition
  // with its real context; any other signal is raised again and comes when the handler returns.
  if (!(isFault(signal) && info != nullptr && info->si_code > 0)) raise(signal);
}

void installStopHandler();
void reenterRawModeInForeground();

// The stop itself happens inside the handler, under the default action: when the process is
// continued (or was never stopped, as a process of an orphaned group is not) raw mode comes
// back and the handler is put in place again.
void onStop(int signal) {
  const int savedErrno = errno;
  if (session.active) tcsetattr(session.fd, TCSANOW, &session.saved);
  if (session.active) KeyboardModes::release(session.fd);
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal, &stop, nullptr);
  sigset_t stopSignal;
  sigemptyset(&stopSignal);
  sigaddset(&stopSignal, signal);
  sigprocmask(SIG_UNBLOCK, &stopSignal, nullptr);
  raise(signal);
  installStopHandler();
  reenterRawModeInForeground();
  session.resumed = 1;
  errno = savedErrno;
}

// Back in raw mode only in the foreground: a process continued in the background would
// otherwise change the settings of a terminal the shell is using.
void reenterRawModeInForeground() {
  if (session.active && tcgetpgrp(session.fd) == getpgrp()) {
    tcsetattr(session.fd, TCSANOW, &session.raw);
    KeyboardModes::request(session.fd);
  }
}

// Continued after a stop that was not ours (SIGSTOP): the shell may have changed the settings.
void onContinue(int) {
  const int savedErrno = errno;
  reenterRawModeInForeground();
  session.resumed = 1;
  errno = savedErrno;
}

void onResize(int) {
  session.resized = 1;
}

// Installs `action` for `signal` unless the signal was ignored when the session began.
void install(int signal, struct sigaction action) {
  sigfillset(&action.sa_mask);
  struct sigaction found = {};
  sigaction(signal, nullptr, &found);
  if (!session.handled[signal]) {
    if (found.sa_handler == SIG_IGN) return;
    session.previous[signal] = found;
    session.handled[signal] = true;
  }
  sigaction(signal, &action, nullptr);
}

void installStopHandler() {
  struct sigaction stop = {};
  stop.sa_handler = onStop;
  install(SIGTSTP, stop);
}

void installSignalHandlers() {
  struct sigaction ending = {};
  ending.sa_sigaction = onEndingSignal;
  ending.sa_flags = SA_SIGINFO;
  for (const int signal : kEndingSignals) install(signal, ending);
  installStopHandler();
  struct sigaction resume = {};
  resume.sa_handler = onContinue;
  install(SIGCONT, resume);
}

void restoreSignalHandlers() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!session.handled[signal]) continue;
    sigaction(signal, &session.previous[signal], nullptr);
    session.handled[signal] = false;
  }
}

bool takeFlag(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

bool TerminalSession::enter(int fd, bool interruptKey) {
  if (session.active || tcgetattr(fd, &session.saved) != 0) return false;
  session.fd = fd;
  session.raw = session.saved;
  session.raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  session.raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  session.raw.c_lflag |= ISIG;
  session.raw.c_cc[VMIN] = 1;
  session.raw.c_cc[VTIME] = 0;
  session.raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  session.raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  session.raw.c_cc[VINTR] = interruptKey ? session.saved.c_cc[VINTR] : _POSIX_VDISABLE;
  installSignalHandlers();
  if (tcsetattr(fd, TCSANOW, &session.raw) != 0) {
    restoreSignalHandlers();
    return false;
  }
  session.active = 1;
  KeyboardModes::request(fd);
  return true;
}

void TerminalSession::setInterruptKey(bool enabled) {
  if (!session.active) return;
  const cc_t key = enabled ? session.saved.c_cc[VINTR] : _POSIX_VDISABLE;
  if (session.raw.c_cc[VINTR] == key) return;
  session.raw.c_cc[VINTR] = key;
  tcsetattr(session.fd, TCSANOW, &session.raw);
}

void TerminalSession::watchResize() {
  struct sigaction resize = {};
  resize.sa_handler = onResize;
  install(SIGWINCH, resize);
}

void TerminalSession::leave() {
  if (session.active) {
    tcsetattr(session.fd, TCSANOW, &session.saved);
    KeyboardModes::release(session.fd);
    session.active = 0;
  }
  restoreSignalHandlers();
  session.resized = 0;
  session.resumed = 0;
}

bool TerminalSession::takeResized() {
  return takeFlag(session.resized);
}
bool TerminalSession::takeResumed() {
  return takeFlag(session.resumed);
}
bool TerminalSession::screenChangePending() {
  return session.resized || session.resumed;
}
