#pragma once

// The terminal settings the host changes and the signals that must not leave them changed.
//
// Keys are read in raw mode: no line editing (ICANON), no echo (ECHO, ECHONL), CR not turned
// into LF (ICRNL, INLCR, IGNCR), no case folding (IUCLC), no flow control (IXON: Ctrl+S and
// Ctrl+Q arrive as bytes), no literal-next or discard keys (IEXTEN), one byte is enough for a
// read (VMIN 1, VTIME 0). Signal keys stay on (ISIG) with the suspend keys disabled (VSUSP,
// and VDSUSP where it exists) and the interrupt key (VINTR, Ctrl+C) present only while
// processed input is on; the quit key (VQUIT, Ctrl+\) is the terminal's Ctrl+Break and ends
// the process. Output processing is off (OPOST): the renderer's bytes reach the terminal as
// they are, so no setting of the user's (OCRNL, OLCUC, ONLRET, delays) moves or changes what
// it draws.
//
// The terminal is the process's only while its process group is the terminal's foreground
// group (job control). Raw mode is in force only then: a session begun in the background
// takes the settings and enters raw mode when the process is brought to the foreground, and
// a process continued in the background leaves the shell's settings alone. A terminal that is
// not the process's controlling terminal has no foreground group and is always the process's.
// The foreground group is asked at the start, after each continue and while waiting in the
// background: a job leaves the foreground only by stopping.
//
// Signals. Every signal whose default action ends the process, as the system has them at run
// time (the real-time ones included, not those the C library keeps for itself), puts the
// saved settings back before it takes its course, so that the process's status still tells
// the signal; SIGQUIT leaves no core file. SIGTSTP, SIGTTIN and SIGTTOU put them back before
// the process stops; continued in the foreground (SIGCONT) it enters raw mode again, and the
// screen counts as overdrawn; SIGWINCH marks the terminal as resized. A signal ignored when the
// session began, or held back by the process then, stays as it was.
//
// On Linux all of these but the faults are held back (one sigprocmask) while the session is on
// and read from a signalfd that the host's waits poll beside the input: a signal that comes
// while the program works waits until the host next waits or looks for keys, which is soon;
// what was ignored is asked only when a signal comes. Elsewhere one handler per signal writes
// its number into a pipe that the waits poll instead. The faults (SIGSEGV, SIGBUS, SIGILL,
// SIGABRT, SIGSYS, SIGTRAP) cannot wait: a handler of their own puts the settings back at once
// and lets the fault take its course; these handlers stay for the life of the process, doing
// nothing once raw mode is off. SIGFPE belongs to the fault trap, which calls putSettingsBack()
// for one sent by another process.
//
// There is one terminal session per process: signal dispositions belong to the process.

#include <termios.h>

namespace TerminalSession {

// Begins the session on the terminal `fd` that keys are read from: raw mode at once in the
// foreground, else as soon as the process is brought there. False when `fd` is no terminal,
// or refuses raw mode.
bool enter(int fd, bool interruptKey);
// Begins a session that only follows the terminal `fd` shown on (keys come from elsewhere; its
// settings are left alone): continues and resizes. False when `fd` is no terminal.
bool watch(int fd);
// Turns the interrupt key (VINTR) on or off while in raw mode.
void setInterruptKey(bool enabled);
// Puts back the saved settings and lets in the signals held back, which then take their
// course; safe to call again.
void leave();

// True while the session's terminal is the process's, as last asked (see above); raw mode is
// then in force. True without a session.
bool inForeground();
// Asks the terminal again whether it is the process's; when it has come back, raw mode is
// entered and the screen counts as overdrawn. A shell's fg gives a job that is still running
// the terminal without a SIGCONT.
bool lookForForeground();

// The descriptor that is readable while a signal waits to be taken (-1 without a session), to
// be polled beside the input, and what takes them: an ending signal ends the process here, a
// stop stops it here, continues and resizes are noted.
int signalDescriptor();
void takeSignals();
// As takeSignals, for a terminal that takes no more output: the settings are put back, but the
// keyboard's modes are not written through it (the write would wait on the stall).
void takeSignalsWhileStalled();

// True once after each SIGWINCH, respectively each continue or return to the foreground.
bool takeResized();
bool takeResumed();

// The settings the session put in force while raw mode is (so what the terminal's keys mean
// now, without asking it), else nullptr.
const termios* rawSettings();

// Puts the saved settings back if raw mode is in force, for a signal handler about to end the
// process. Async-signal-safe.
void putSettingsBack();

}  // namespace TerminalSession
