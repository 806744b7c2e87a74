#pragma once

// The keyboard modes in which a terminal tells every key: kitty's keyboard protocol and
// xterm's modifyOtherKeys. A classic terminal sends the same bytes for Ctrl+Enter and Enter,
// for keypad 7 and 7, and nothing at all for Alt alone; in these modes each key is an escape
// sequence of its own, and kitty reports releases too (which Alt with the keypad needs).
//
//   ESC [ > 4 ; 2 m   xterm's modifyOtherKeys level 2: a key with modifiers that has no
//                     sequence of its own comes as ESC [ 27 ; mods ; code ~.
//   ESC [ > 31 u      kitty: push the flags 1 (disambiguate), 2 (event types: press, repeat,
//                     release), 4 (alternate keys: shifted and base-layout key), 8 (every key
//                     as an escape code, modifier keys included) and 16 (the text a key types).
//   ESC [ ? u         kitty: ask for the flags in force; the answer ESC [ ? flags u tells the
//                     key decoder whether releases will come.
//   ESC [ < u         kitty: pop the flags pushed, back to the terminal's earlier ones.
//   ESC [ > 4 m       xterm: modifyOtherKeys back to the terminal's own setting.
//
// kitty encodes a key by the flags in force when the key comes, and once the flags are popped it
// sends no release of a key pressed before. So the keys typed between the end of the line and
// the terminal's taking the pop (its input delay, about 3 ms) still come encoded. Where the
// terminal answered the query at the start, the pop goes as soon as the Enter's press is read,
// followed by the query again: its answer
// marks where the terminal's own encoding begins, and the host reads and drops what comes before
// it and leaves what comes after it to the next program.
//
// A terminal that knows neither protocol ignores these sequences, as ECMA-48 asks of any
// control sequence it does not implement. request and release only write(2) and are
// async-signal-safe: they are called where the terminal's settings are changed, signal
// handlers included.

#include <termios.h>

#include <cstdint>

namespace KeyboardModes {

// The bytes that ask for the modes, and those that give them up.
inline constexpr char kRequest[] = "\x1b[>4;2m\x1b[>31u\x1b[?u";
inline constexpr char kRelease[] = "\x1b[<u\x1b[>4m";
inline constexpr char kAskFlags[] = "\x1b[?u";

// How the request reaches the terminal: in a write of its own when asked for, or with the host's
// next frame (its first, when raw mode comes at the start), or never (a dumb terminal).
enum class Sending { AtOnce, WithFrames, Never };
void setSending(Sending sending);

// Asks the terminal on `fd` for the modes, unless they are already asked for.
void request(int fd);
// Gives them up on `fd`, if they were asked for, and with `ask` asks for the flags after; true
// when that was written. A request still waiting for a frame is simply dropped.
bool release(int fd, bool ask = false);
// Counts them as given up without a write: for a terminal that takes no more bytes.
void forget();

// For the host's frames, when the modes go with them: true once for a request that waits for a
// frame (the frame then begins with kRequest), respectively for modes in force that the last
// frame gives up (it then ends with kRelease, and release() has nothing left to send).
bool takeRequestForFrame();
bool takeReleaseForFrame();

// In these modes the terminal sends its signal keys too as sequences (kitty: Ctrl+\ is
// ESC [ 92 ; 5 u), which the terminal driver does not take for its quit or interrupt character.
// So the host does what the driver would have done. SignalKeys holds the interrupt, quit and
// suspend characters of a terminal while its signal keys are on (ISIG), taken from its settings
// once for a run of keys; signalOf gives the signal of a key's byte, else 0 (the key itself is then
// no key). signalForeground sends a signal to the terminal's foreground process group, as the
// driver does.
class SignalKeys {
 public:
  // The characters of a terminal with these settings; none without settings.
  void takeFrom(const termios* settings);
  int signalOf(uint8_t character) const;
  // True when signalOf(character) is not 0, in a few instructions: asked of every key.
  bool isSignalKey(uint8_t character) const {
    return ((keys_[character >> 6] >> (character & 63)) & 1) != 0;
  }

 private:
  bool on_ = false;  // ISIG
  uint8_t interrupt_ = 0, quit_ = 0, suspend_ = 0;
  uint64_t keys_[4] = {};  // a bit for each character that is a signal key
};
void signalForeground(int fd, int signal);

}  // namespace KeyboardModes
