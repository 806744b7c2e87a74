#pragma once

// Turns what a terminal sends into key presses: control bytes, typed characters in the
// terminal's encoding, and the escape sequences of the named keys in their CSI and SS3 forms
// (xterm, VT220, the Linux console, rxvt), with xterm's modifier parameter; and those of the
// terminals that tell every key (kitty_keys.h).
//
// An Esc byte is ambiguous: alone it is the Esc key, followed by a key it is Alt with that key,
// and it begins every sequence. So the decoder keeps it (and any unfinished sequence) until more
// bytes show what it is or until the caller says the short wait for them is over (expire). A
// sequence may arrive split over several reads. A broken, unknown or over-long sequence gives no
// key; the bytes after it are read afresh. Mouse reports (left on by an earlier program) are
// read whole and give no key: the SGR form "Esc [ < b ; x ; y M" like any unknown sequence, the
// old form "Esc [ M" by its three bytes of button and position, whatever they are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_input.h"
#include "key_press.h"
#include "kitty_keys.h"
#include "terminal_encoding.h"

class KeyDecoder {
 public:
  // How line ends arrive. From a terminal, CR is Enter and LF is Ctrl+Enter. From a file or a
  // pipe, CR and LF are both Enter, and a CR LF pair is one Enter.
  enum class LineEnds { Terminal, Stream };

  KeyDecoder(TerminalEncoding& encoding, LineEnds lineEnds)
      : encoding_(encoding), lineEnds_(lineEnds) {}

  // Decodes `count` bytes; complete key presses are appended to `keys`.
  void feed(const uint8_t* bytes, size_t count, std::vector<KeyPress>& keys);
  // True while an Esc, alone or opening an unfinished sequence, waits for what follows it.
  bool awaitsSequence() const { return state_ != State::Ground; }
  // True while a terminal that reports releases has keys down (kitty_keys.h).
  bool keysHeld() const { return kittyKeys_.keysHeld(); }
  // Nothing more came in time: a lone Esc is the Esc key, "Esc [" and "Esc O" are Alt with
  // that character, any longer unfinished sequence is nothing.
  void expire(std::vector<KeyPress>& keys);
  // The end of input: what is waiting is decided as by expire, a partly read character dropped.
  void finish(std::vector<KeyPress>& keys);

  // Sequences longer than this are no key; the rest of one is skipped up to its final byte.
  static constexpr size_t kMaxSequenceLength = 32;

 private:
  enum class State {
    Ground,        // between keys
    Escape,        // after Esc
    EscapeEscape,  // after Esc Esc: Alt with a sequence, or two Esc keys
    Csi,           // after Esc [ (parameters in sequence_)
    Ss3,           // after Esc O
    SkipSequence,  // inside an over-long CSI sequence
    MouseReport,   // after Esc [ M: the report's bytes are skipped
  };

  void feedByte(uint8_t byte, std::vector<KeyPress>& keys);
  void groundByte(uint8_t byte, std::vector<KeyPress>& keys);
  void escapeByte(uint8_t byte, std::vector<KeyPress>& keys);
  void csiByte(uint8_t byte, std::vector<KeyPress>& keys);
  void ss3Byte(uint8_t byte, std::vector<KeyPress>& keys);
  void characterByte(uint8_t byte, std::vector<KeyPress>& keys);
  void finishCsi(uint8_t final, std::vector<KeyPress>& keys);
  void finishSs3(uint8_t final, std::vector<KeyPress>& keys);
  void startSequence(State state, bool alt);
  void emit(KeyPress key, std::vector<KeyPress>& keys);
  void emitNamed(NamedKey key, uint32_t modifiers, std::vector<KeyPress>& keys);

  TerminalEncoding& encoding_;
  KittyKeys kittyKeys_;  // kitty's protocol and xterm's modifyOtherKeys
  const LineEnds lineEnds_;
  State state_ = State::Ground;
  std::string sequence_;           // parameter and intermediate bytes of the sequence read so far
  bool sequenceAlt_ = false;       // the sequence came after an extra Esc (Alt)
  bool altNext_ = false;           // the next key comes after an Esc (Alt)
  StreamLineEnds streamLineEnds_;  // a stream's line ends: CR, LF, CR LF
  int mouseBytesLeft_ = 0;         // bytes of an old-style mouse report still to skip
};
