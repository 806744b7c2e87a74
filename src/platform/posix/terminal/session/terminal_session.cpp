#include "session/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "session/keyboard_modes.h"  // given up and asked for with the settings
#include "session/typed_ahead.h"  // what waits when raw mode comes was typed under the old settings

#if defined(__linux__) && !defined(TABULATE_SIGNALS_BY_HANDLERS)
#define TABULATE_SIGNALFD 1
#include <sys/signalfd.h>
#endif

namespace {

// The signals that cannot wait for the host: the processor raises them in the instruction that
// faults (or abort() raises them), and held back they would end the process at once.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// The signals whose default action is not to end the process (it stops, continues or ignores
// it), those that cannot be caught, and SIGFPE, which is the fault trap's. Every other signal
// the system has ends the process by default. (Should a system ignore one more by default, its
// coming costs raw mode for a moment: the signal is let in, and it is ignored.)
constexpr int kNotEnding[] = {
    SIGCHLD,    SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP, SIGKILL, SIGFPE,
#ifdef SIGINFO
    SIGINFO,
#endif
#ifdef SIGTHR
    SIGTHR,
#endif
#ifdef SIGLIBRT
    SIGLIBRT,
#endif
#ifdef SIGWAITING
    SIGWAITING,
#endif
#ifdef SIGLWP
    SIGLWP,
#endif
};

// The session's state. The fault handlers read fd, saved and rawInForce and nothing else;
// every other field is the program's own, changed only outside handlers.
struct Session {
  int fd = -1;                              // the terminal
  bool keys = false;                        // keys are read from it: raw mode is the session's
  termios saved{};                          // its settings before raw mode first came
  termios raw{};                            // its settings in raw mode
  bool entered = false;                     // the session is on
  volatile sig_atomic_t settingsKnown = 0;  // saved and raw are filled in
  volatile sig_atomic_t rawInForce = 0;     // the terminal has the raw settings
  bool interruptKey = true;                 // VINTR is present in raw mode
  pid_t processGroup = 0;                   // the process's group, asked at the start
  bool foreground = true;                   // the terminal is the process's, as last asked
  bool resized = false;                     // a SIGWINCH came and was not yet taken
  bool resumed = false;                     // a continue came and was not yet taken
  sigset_t routed{};                        // the signals the host's waits take
  struct sigaction previous[NSIG] = {};     // the dispositions found, for our handlers
  bool handled[NSIG] = {};                  // which signals have a fault handler of ours
};

Session session;

// ---- Settings ----
//
// Everything here down to the fault handler is async-signal-safe: the terminal's ioctls,
// sigaction, raise, setrlimit (a plain system call) and the keyboard modes' write(2) only.

// One system call where the C library's tcsetattr would make three (it reads the settings back
// before and after): its termios begins with the kernel's, field for field.
#if defined(__linux__) && defined(__GLIBC__) && defined(TCSETS)
static_assert(offsetof(termios, c_line) == 4 * sizeof(tcflag_t) &&
                  offsetof(termios, c_cc) == offsetof(termios, c_line) + 1,
              "the C library's termios begins as the kernel's");
int applySettings(int fd, const termios& settings) {
  return ioctl(fd, TCSETS, &settings);
}
#else
int applySettings(int fd, const termios& settings) {
  return tcsetattr(fd, TCSANOW, &settings);
}
#endif

// Retried when a signal interrupts it.
bool setSettings(const termios& settings) {
  while (applySettings(session.fd, settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool ownsTerminal(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group <= 0 || group == session.processGroup;
}

cc_t interruptCharacter() {
  return session.interruptKey ? session.saved.c_cc[VINTR] : _POSIX_VDISABLE;
}

// Raw mode made of the settings found, as the user's shell left them. They are taken when raw
// mode first comes (later the terminal may still hold our own raw settings).
void makeRawSettings(const termios& found) {
  session.saved = found;
  termios& raw = session.raw;
  raw = found;
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
#ifdef IUCLC
  raw.c_iflag &= ~IUCLC;
#endif
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  raw.c_cc[VINTR] = interruptCharacter();
  session.settingsKnown = 1;
}

bool takeSettings() {
  if (session.settingsKnown) return true;
  termios found{};
  if (tcgetattr(session.fd, &found) != 0) return false;
  makeRawSettings(found);
  return true;
}

// Raw mode, if keys are read from the terminal and it is ours. False when it refuses.
bool enterRawMode() {
  if (!session.keys || !session.foreground) return true;
  if (!takeSettings()) return false;
  session.rawInForce = 1;
  if (setSettings(session.raw)) {
    TypedAhead::note(session.fd, session.saved.c_iflag);
    KeyboardModes::request(session.fd);
    return true;
  }
  session.rawInForce = 0;
  return false;
}

// The settings are put back even should the terminal have gone to another group meanwhile:
// they are the ones it had before raw mode, which is what its new owner expects.
void leaveRawMode() {
  if (!session.rawInForce) return;
  session.rawInForce = 0;
  setSettings(session.saved);
  KeyboardModes::release(session.fd);
}

// ---- The faults ----

bool isFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL;
}

void onFault(int signal, siginfo_t* info, void*) {
  leaveRawMode();
  sigaction(signal, &session.previous[signal], nullptr);
  // A fault returns to the faulting instruction, which faults again under the old disposition
  // with its real context; any other signal is raised again and comes when the handler returns.
  if (!(isFault(signal) && info != nullptr && info->si_code > 0)) raise(signal);
}

// One call puts the handler in place and tells what was there; an ignored signal is ignored
// again at once. Installed once per process: later sessions find them in place.
void installFaultHandlers() {
  struct sigaction action = {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigfillset(&action.sa_mask);
  for (const int signal : kFaults) {
    if (session.handled[signal]) continue;
    struct sigaction found = {};
    sigaction(signal, &action, &found);
    if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN) {
      sigaction(signal, &found, nullptr);
      continue;
    }
    session.previous[signal] = found;
    session.handled[signal] = true;
  }
}

// ---- The signals the waits take ----
//
// route() sends the signals of `wanted` to signalDescriptor(), unroute() gives them back their
// course (those that came meanwhile and were not taken then take it), next() gives the next
// one that came (0: none), deliver() lets one take the course it would have had without the
// session, and ignored() tells whether the process ignores it.

#if TABULATE_SIGNALFD

int signalFd = -1;   // kept for the life of the process, its mask set by each session
sigset_t maskFound;  // the signal mask when the session began

void route(const sigset_t& wanted) {
  sigprocmask(SIG_BLOCK, &wanted, &maskFound);
  session.routed = wanted;
  // Nothing held back at the start is the usual case: then nothing needs looking through.
  sigset_t none;
  sigemptyset(&none);
  if (std::memcmp(&maskFound, &none, sizeof none) != 0) {
    for (int signal = 1; signal < NSIG; ++signal) {
      if (sigismember(&maskFound, signal) == 1) sigdelset(&session.routed, signal);
    }
  }
  const int fd = signalfd(signalFd, &session.routed, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd >= 0) signalFd = fd;
}

void unroute() {
  sigprocmask(SIG_SETMASK, &maskFound, nullptr);
  sigemptyset(&session.routed);
}

int descriptor() {
  return signalFd;
}

int next() {
  signalfd_siginfo info;
  while (true) {
    const ssize_t count = ::read(signalFd, &info, sizeof info);
    if (count == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
    if (!(count < 0 && errno == EINTR)) return 0;
  }
}

bool ignored(int signal) {
  struct sigaction now = {};
  sigaction(signal, nullptr, &now);
  return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

// Raised while held back, it comes as soon as it is let in.
void deliver(int signal) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  sigprocmask(SIG_BLOCK, &one, nullptr);
}

#else  // one handler per signal, writing its number into a pipe

int signalPipe[2] = {-1, -1};  // kept for the life of the process
bool routedHere[NSIG] = {};    // which signals have the routing handler

void onRoutedSignal(int signal) {
  const int savedErrno = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (::write(signalPipe[1], &number, 1) < 0) {
    // The pipe is full: signals enough are waiting to be taken.
  }
  errno = savedErrno;
}

bool openPipe() {
  if (signalPipe[0] >= 0) return true;
  if (pipe(signalPipe) != 0) return false;
  for (const int end : signalPipe) {
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

void route(const sigset_t& wanted) {
  sigemptyset(&session.routed);
  if (!openPipe()) return;
  struct sigaction action = {};
  action.sa_handler = onRoutedSignal;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&wanted, signal) != 1) continue;
    struct sigaction found = {};
    if (sigaction(signal, &action, &found) != 0) continue;
    if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN) {
      sigaction(signal, &found, nullptr);
      continue;
    }
    session.previous[signal] = found;
    routedHere[signal] = true;
    sigaddset(&session.routed, signal);
  }
}

int descriptor() {
  return signalPipe[0];
}

int next() {
  unsigned char number = 0;
  while (true) {
    const ssize_t count = ::read(signalPipe[0], &number, 1);
    if (count == 1) return number;
    if (!(count < 0 && errno == EINTR)) return 0;
  }
}

// The dispositions found come back; a signal that came meanwhile is raised under them.
void unroute() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!routedHere[signal]) continue;
    sigaction(signal, &session.previous[signal], nullptr);
    routedHere[signal] = false;
  }
  sigemptyset(&session.routed);
  for (int signal = next(); signal != 0; signal = next()) raise(signal);
}

bool ignored(int) {
  return false;  // an ignored signal was never routed
}

void deliver(int signal) {
  struct sigaction routing = {};
  sigaction(signal, &session.previous[signal], &routing);
  raise(signal);
  sigaction(signal, &routing, nullptr);
}

#endif

// The signals the waits take: continues and resizes; with keys, every ending signal but the
// faults and the stops too. Signals the C library keeps for itself are refused by sigaddset.
sigset_t wantedSignals(bool keys) {
  sigset_t wanted;
  if (keys) {
    // Every signal the system has (sigfillset leaves out the C library's own), less those that
    // do not end the process and the faults.
    sigfillset(&wanted);
    for (const int signal : kNotEnding) sigdelset(&wanted, signal);
    for (const int signal : kFaults) sigdelset(&wanted, signal);
    for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&wanted, signal);
  } else {
    sigemptyset(&wanted);
  }
  sigaddset(&wanted, SIGCONT);
  sigaddset(&wanted, SIGWINCH);
  return wanted;
}

// ---- Taking the signals ----

// Continued, or back from a stop that never came (an orphaned group is not stopped): the
// terminal gets raw mode again in the foreground, since the shell may have changed the settings
// while we were stopped; in the background it is the shell's until we are brought back.
void continued() {
  session.foreground = ownsTerminal(session.fd);
  if (session.foreground) {
    enterRawMode();
  } else {
    session.rawInForce = 0;
  }
  session.resumed = true;
}

void stop(int signal) {
  if (ignored(signal)) return;
  leaveRawMode();
  deliver(signal);
  continued();
}

void end(int signal) {
  if (ignored(signal)) return;
  leaveRawMode();
  // Ctrl+\ is the console's Ctrl+Break, an ordinary way to end the program: no core file.
  if (signal == SIGQUIT) {
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
  }
  deliver(signal);
  // Still here: a handler of someone else's took it.
  enterRawMode();
}

void take(int signal) {
  switch (signal) {
    case SIGWINCH: session.resized = true; return;
    case SIGCONT: continued(); return;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: stop(signal); return;
    default: end(signal); return;
  }
}

bool takeFlag(bool& flag) {
  const bool was = flag;
  flag = false;
  return was;
}

bool begin(int fd, bool keys) {
  session.fd = fd;
  session.keys = keys;
  session.processGroup = getpgrp();
  session.foreground = ownsTerminal(fd);
  session.resized = false;
  session.resumed = false;
  route(wantedSignals(keys));
  session.entered = true;
  return true;
}

}  // namespace

bool TerminalSession::enter(int fd, bool interruptKey) {
  termios found{};
  if (session.entered || tcgetattr(fd, &found) != 0) return false;
  session.interruptKey = interruptKey;
  session.settingsKnown = 0;
  begin(fd, true);
  if (session.foreground) makeRawSettings(found);
  installFaultHandlers();
  if (enterRawMode()) return true;
  leave();
  return false;
}

bool TerminalSession::watch(int fd) {
  if (session.entered || !isatty(fd)) return false;
  session.settingsKnown = 0;
  return begin(fd, false);
}

const termios* TerminalSession::rawSettings() {
  return session.rawInForce ? &session.raw : nullptr;
}

void TerminalSession::setInterruptKey(bool enabled) {
  if (!session.entered || session.interruptKey == enabled) return;
  session.interruptKey = enabled;
  if (!session.settingsKnown) return;
  session.raw.c_cc[VINTR] = interruptCharacter();
  if (session.rawInForce) setSettings(session.raw);
}

void TerminalSession::leave() {
  if (!session.entered) return;
  leaveRawMode();
  session.entered = false;
  session.settingsKnown = 0;
  session.resized = false;
  session.resumed = false;
  session.foreground = true;
  unroute();
}

bool TerminalSession::inForeground() {
  return !session.entered || session.foreground;
}

bool TerminalSession::lookForForeground() {
  if (!session.entered) return true;
  const bool was = session.foreground;
  session.foreground = ownsTerminal(session.fd);
  if (session.foreground && !was) {
    enterRawMode();
    session.resumed = true;
  }
  return session.foreground;
}

int TerminalSession::signalDescriptor() {
  return session.entered ? descriptor() : -1;
}

void TerminalSession::takeSignals() {
  if (!session.entered) return;
  for (int signal = next(); signal != 0; signal = next()) take(signal);
}

void TerminalSession::takeSignalsWhileStalled() {
  if (!session.entered) return;
  for (int signal = next(); signal != 0; signal = next()) {
    if (signal != SIGWINCH && signal != SIGCONT) KeyboardModes::forget();
    take(signal);
  }
}

void TerminalSession::putSettingsBack() {
  leaveRawMode();
}

bool TerminalSession::takeResized() {
  return takeFlag(session.resized);
}
bool TerminalSession::takeResumed() {
  return takeFlag(session.resumed);
}
