#pragma once

// The terminal settings the host changes and the signals that must not leave them changed.
//
// Keys are read in raw mode: no line editing (ICANON), no echo (ECHO, ECHONL), CR not turned
// into LF (ICRNL, INLCR, IGNCR), no case folding (IUCLC), no flow control (IXON: Ctrl+S and
// Ctrl+Q arrive as bytes), no literal-next or discard keys (IEXTEN), one byte is enough for a
// read (VMIN 1, VTIME 0). Signal keys stay on (ISIG) with the suspend keys disabled (VSUSP,
// and VDSUSP where it exists) and the interrupt key (VINTR, Ctrl+C) present only while
// processed input is on; the quit key (VQUIT, Ctrl+\) is the terminal's Ctrl+Break and ends
// the process at once. Output processing is off (OPOST): the renderer's bytes reach the
// terminal as they are, so no setting of the user's (OCRNL, OLCUC, ONLRET, delays) moves or
// changes what it draws.
//
// The terminal is the process's only while its process group is the terminal's foreground
// group (job control). Raw mode is in force only then: a session begun in the background
// takes the settings and enters raw mode when the process is brought to the foreground, and
// a process continued in the background leaves the shell's settings alone. A terminal that is
// not the process's controlling terminal has no foreground group and is always the process's.
//
// There is one terminal session per process: signal dispositions belong to the process. On
// SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
// SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP, SIGPWR, SIGSTKFLT and the crash signals SIGSEGV, SIGBUS,
// SIGILL and SIGABRT the saved settings are put back before the signal takes its course (its
// default action, so the process's status tells the signal); SIGQUIT leaves no core file.
// SIGTSTP from outside restores them before the process stops, SIGCONT enters raw mode again
// (when the process is in the foreground) and marks the screen as overdrawn. SIGWINCH marks
// the terminal as resized. SIGFPE belongs to the fault trap, which calls putSettingsBack() for
// one sent by another process. A signal ignored when the session started stays ignored.

#include <signal.h>

namespace TerminalSession {

// Begins the session on the terminal `fd`: raw mode at once in the foreground, else as soon
// as the process is brought there. False when `fd` is no terminal, or refuses raw mode.
bool enter(int fd, bool interruptKey);
// Turns the interrupt key (VINTR) on or off while in raw mode.
void setInterruptKey(bool enabled);
// Notes resizes of the terminal (SIGWINCH) from now on.
void watchResize();
// Puts back the saved settings and the signal dispositions found; safe to call again.
void leave();

// True while the session's terminal is the process's (see above); raw mode is then in force,
// entered here if the terminal came back without a SIGCONT (the screen then counts as
// overdrawn, as after one). True without a session.
bool inForeground();
// True while the terminal `fd` is the process's: its foreground group is the process's group,
// or it is not the controlling terminal.
bool isForeground(int fd);
// Puts the saved settings back if raw mode is in force, for a signal handler about to end the
// process. Async-signal-safe.
void putSettingsBack();

// True once after each SIGWINCH, respectively each SIGCONT or return to the foreground.
bool takeResized();
bool takeResumed();
// True while a resize or a resume is noted and not yet taken.
bool screenChangePending();

// Holds back the signals that note a screen change or a stop (SIGWINCH, SIGCONT, SIGTSTP) for
// its lifetime, so that a wait can look at the flags and then let them in atomically, with
// ppoll(…, waitMask()).
class ScreenSignalsHeld {
 public:
  ScreenSignalsHeld();
  ~ScreenSignalsHeld();
  ScreenSignalsHeld(const ScreenSignalsHeld&) = delete;
  ScreenSignalsHeld& operator=(const ScreenSignalsHeld&) = delete;
  // The signal mask found: the one to wait under.
  const sigset_t* waitMask() const { return &found_; }

 private:
  sigset_t found_;
};

}  // namespace TerminalSession
