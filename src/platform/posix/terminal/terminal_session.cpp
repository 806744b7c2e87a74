#include "terminal_session.h"

#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "keyboard_modes.h"  // given up and asked for with the settings
#include "typed_ahead.h"     // what waits when raw mode comes was typed under the old settings

namespace {

// Signals whose default action ends the process: the terminal settings are put back first.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGTERM, SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM,
    SIGPROF,   SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP, SIGSEGV, SIGBUS,  SIGILL,  SIGABRT,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// All of the session's state is plain data written while the signals that read it are held
// back, or a sig_atomic_t flag: the handlers read and write nothing else.
struct Session {
  int fd = -1;                              // the terminal
  termios saved{};                          // its settings before raw mode first came
  termios raw{};                            // its settings in raw mode
  volatile sig_atomic_t entered = 0;        // the session is on: the handlers are in place
  volatile sig_atomic_t settingsKnown = 0;  // saved and raw are filled in
  volatile sig_atomic_t rawInForce = 0;     // the terminal has the raw settings
  volatile sig_atomic_t interruptKey = 1;   // VINTR is present in raw mode
  volatile sig_atomic_t resized = 0;        // a SIGWINCH came and was not yet taken
  volatile sig_atomic_t resumed = 0;        // a SIGCONT came and was not yet taken
  struct sigaction previous[NSIG] = {};     // the dispositions found, for the handled signals
  bool handled[NSIG] = {};                  // which signals have our handler
};

Session session;

// Everything below down to the handlers is async-signal-safe: tcgetpgrp, getpgrp, tcgetattr,
// tcsetattr, sigaction, sigprocmask, raise, setrlimit (a plain system call) and the keyboard
// modes' write(2) only.

static_assert(sizeof(sig_atomic_t) >= sizeof(pid_t), "a process group fits a sig_atomic_t");
volatile sig_atomic_t knownProcessGroup = 0;  // 0 until asked

// The process's group, asked once: the program never changes it (no setpgid, no setsid), and
// no other process can once the program has started (a parent's setpgid fails after exec).
// Asked before the session's handlers are in place, which then only read it.
pid_t processGroup() {
  if (knownProcessGroup == 0) knownProcessGroup = getpgrp();
  return knownProcessGroup;
}

bool ownsTerminal(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group <= 0 || group == processGroup();
}

// Retried when a signal interrupts it: a SIGCONT does when the process was stopped for
// changing the settings of a terminal it had lost to another group.
bool setSettings(const termios& settings) {
  while (tcsetattr(session.fd, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

cc_t interruptCharacter() {
  return session.interruptKey ? session.saved.c_cc[VINTR] : _POSIX_VDISABLE;
}

// The settings found, as the user's shell left them, and raw mode made of them. They are taken
// once, when raw mode first comes: later the terminal may still hold our own raw settings.
bool takeSettings() {
  if (session.settingsKnown) return true;
  if (tcgetattr(session.fd, &session.saved) != 0) return false;
  termios& raw = session.raw;
  raw = session.saved;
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
  return true;
}

// Raw mode, if the terminal is ours; a process in the background leaves it to the shell.
// False when the terminal refuses it.
bool enterRawMode() {
  if (!session.entered || !ownsTerminal(session.fd)) return true;
  if (!takeSettings()) return false;
  session.rawInForce = 1;
  TypedAhead::note(session.fd, session.saved.c_iflag);
  if (setSettings(session.raw)) {
    KeyboardModes::request(session.fd);
    return true;
  }
  session.rawInForce = 0;
  return false;
}

void leaveRawMode() {
  if (!session.rawInForce) return;
  session.rawInForce = 0;
  if (!ownsTerminal(session.fd)) return;
  setSettings(session.saved);
  KeyboardModes::release(session.fd);
}

bool isFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL;
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
  leaveRawMode();
  sigaction(signal, &session.previous[signal], nullptr);
  // Ctrl+\ is the console's Ctrl+Break, an ordinary way to end the program: no core file.
  if (signal == SIGQUIT) {
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
  }
  // A fault returns to the faulting instruction, which faults again under the old disposition
  // with its real context; any other signal is raised again and comes when the handler returns.
  if (!(isFault(signal) && info != nullptr && info->si_code > 0)) raise(signal);
}

void installStopHandler();

// The stop itself happens inside the handler, under the default action: when the process is
// continued (or was never stopped, as a process of an orphaned group is not) raw mode comes
// back if it is in the foreground, and the handler is put in place again.
void onStop(int signal) {
  const int savedErrno = errno;
  leaveRawMode();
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
  enterRawMode();
  session.resumed = 1;
  errno = savedErrno;
}

// Continued: brought to the foreground (fg) the terminal gets raw mode again, since the shell
// may have changed the settings while we were stopped; continued in the background (bg) it is
// the shell's until we are brought back.
void onContinue(int) {
  const int savedErrno = errno;
  session.rawInForce = 0;
  enterRawMode();
  session.resumed = 1;
  errno = savedErrno;
}

void onResize(int) {
  session.resized = 1;
}

// Installs `action` for `signal` unless the signal was ignored when the session began. One
// call puts the handler in place and tells what was there; an ignored signal is ignored again
// at once. The caller holds every signal back meanwhile, so none comes in between.
void install(int signal, struct sigaction action) {
  sigfillset(&action.sa_mask);
  struct sigaction found = {};
  sigaction(signal, &action, &found);
  if (session.handled[signal]) return;
  if (found.sa_handler == SIG_IGN) {
    sigaction(signal, &found, nullptr);
    return;
  }
  session.previous[signal] = found;
  session.handled[signal] = true;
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

// Holds back every signal for its lifetime: the session's state changes while no handler can
// see it half done.
class AllSignalsHeld {
 public:
  AllSignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &found_);
  }
  ~AllSignalsHeld() { sigprocmask(SIG_SETMASK, &found_, nullptr); }
  AllSignalsHeld(const AllSignalsHeld&) = delete;
  AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;

 private:
  sigset_t found_;
};

}  // namespace

bool TerminalSession::enter(int fd, bool interruptKey) {
  termios probe{};
  if (session.entered || tcgetattr(fd, &probe) != 0) return false;
  processGroup();
  const AllSignalsHeld held;
  session.fd = fd;
  session.interruptKey = interruptKey;
  session.settingsKnown = 0;
  installSignalHandlers();
  session.entered = 1;
  if (enterRawMode()) return true;
  session.entered = 0;
  restoreSignalHandlers();
  return false;
}

void TerminalSession::setInterruptKey(bool enabled) {
  const AllSignalsHeld held;
  if (!session.entered || session.interruptKey == (enabled ? 1 : 0)) return;
  session.interruptKey = enabled;
  if (!session.settingsKnown) return;
  session.raw.c_cc[VINTR] = interruptCharacter();
  if (session.rawInForce && ownsTerminal(session.fd)) setSettings(session.raw);
}

void TerminalSession::watchResize() {
  const AllSignalsHeld held;
  struct sigaction resize = {};
  resize.sa_handler = onResize;
  install(SIGWINCH, resize);
}

void TerminalSession::leave() {
  const AllSignalsHeld held;
  leaveRawMode();
  restoreSignalHandlers();
  session.entered = 0;
  session.settingsKnown = 0;
  session.resized = 0;
  session.resumed = 0;
}

// Raw mode is also taken up here, not only by the SIGCONT handler: a shell's fg gives a job
// that is still running the terminal without a SIGCONT. What the terminal shows then is the
// shell's, so the screen counts as overdrawn.
bool TerminalSession::inForeground() {
  const AllSignalsHeld held;
  if (!session.entered) return true;
  if (!ownsTerminal(session.fd)) return false;
  if (!session.rawInForce && enterRawMode()) session.resumed = 1;
  return true;
}

bool TerminalSession::isForeground(int fd) {
  return ownsTerminal(fd);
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
bool TerminalSession::screenChangePending() {
  return session.resized || session.resumed;
}

TerminalSession::ScreenSignalsHeld::ScreenSignalsHeld() {
  sigset_t screenSignals;
  sigemptyset(&screenSignals);
  for (const int signal : {SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&screenSignals, signal);
  sigprocmask(SIG_BLOCK, &screenSignals, &found_);
}

TerminalSession::ScreenSignalsHeld::~ScreenSignalsHeld() {
  sigprocmask(SIG_SETMASK, &found_, nullptr);
}
