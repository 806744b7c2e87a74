#pragma once

// Turns what a terminal sends into key events: control bytes, typed characters in the
// terminal's encoding, and the escape sequences of the named keys in their CSI and SS3 forms
// (xterm, VT220, the Linux console, rxvt), with xterm's modifier parameter; and those of the
// terminals that tell every key (kitty_keys.h). Every sequence is read by one grammar
// (control_sequence.h) and its key looked up in one table (key_table.h).
//
// An Esc byte is ambiguous: alone it is the Esc key, followed by a key it is Alt with that key,
// and it begins every sequence. So the decoder keeps it (and any unfinished sequence) until more
// bytes show what it is or until the caller says the short wait for them is over (expire). A
// sequence may arrive split over several reads. A broken, unknown or over-long sequence gives no
// key; the bytes after it are read afresh. Mouse reports (left on by an earlier program) are
// read whole and give no key: the SGR form "Esc [ < b ; x ; y M" like any unknown sequence, the
// old form "Esc [ M" by its three bytes of button and position, whatever they are.
//
// The strings a terminal sends in reply to a query (a late answer to an earlier program's) give
// no key either: OSC "Esc ]", DCS "Esc P", APC "Esc _", PM "Esc ^" and SOS "Esc X", each read up
// to its end, ST ("Esc \\", or the 8-bit ST) or BEL, or aborted by CAN or SUB, however long it is
// and however it is split over reads; nothing of it is kept. A terminal writes a reply at once,
// so an introducer with nothing after it by the end of the Esc wait is the Alt key it also is
// (Alt+], Alt+Shift+P, …), and a string that stops for that long has ended: the keys typed after
// it are keys. Another control byte ends a string too and is then read as a key (no reply holds
// one: Enter always counts), and an Esc followed by anything but "\\" begins a new sequence.
//
// Where the terminal sends 8-bit controls (xterm's S8C1T), C1 comes as U+0080 to U+009F in
// UTF-8, or as its bare byte in UTF-8 and in the single-byte encodings that keep C1 there: CSI,
// SS3 and the string introducers are read as their 7-bit forms, every other C1 control is
// nothing. A sequence or a string that comes between the bytes of a character (a multiplexer's
// reply, a slow link) leaves the character whole.

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/control_bytes.h"
#include "encoding/terminal_encoding.h"
#include "input/control_sequence.h"
#include "input/key_sink.h"
#include "input/kitty_keys.h"
#include "keys/stream_line_ends.h"

class KeyDecoder {
 public:
  // How line ends arrive. From a terminal, CR is Enter and LF is Ctrl+Enter. From a file or a
  // pipe, CR and LF are both Enter, and a CR LF pair is one Enter.
  enum class LineEnds { Terminal, Stream };

  KeyDecoder(TerminalEncoding& encoding, LineEnds lineEnds);

  // Decodes one byte; the events of complete keys go to `keys`. A printable ASCII byte between
  // keys is the commonest of all and is its key at once, and so is a sequence without
  // parameters ("Esc [ D", "Esc O H": the cursor keys), told by its final byte; every other byte
  // goes through the state machine.
  void feedByte(uint8_t byte, KeySink& keys) {
    if (state_ == State::Ground) {
      if (lineEnds_ == LineEnds::Terminal && !encoding_.decoding()) {
        if (isPrintableAscii(byte) && !altNext_) {
          keys.take(printableKey(byte), KeyMotion::Stroke);
          return;
        }
        if (byte == kEscape) {
          state_ = State::Escape;
          return;
        }
      }
    } else if ((state_ == State::Csi || state_ == State::Ss3) && sequence_.length == 0 &&
               bareFinal(byte)) {
      state_ = State::Ground;
      finishBareSequence(byte, keys);
      return;
    }
    feedOtherByte(byte, keys);
  }
  // True while an Esc, alone or opening an unfinished sequence or string, waits for what
  // follows it; when the wait is over the caller says so (expire).
  bool awaitsSequence() const { return state_ != State::Ground; }
  // The two bytes that followed such an Esc, read together, when they end a sequence without
  // parameters: its key at once, and true; else false, and nothing is fed.
  bool feedBareSequence(uint8_t first, uint8_t second, KeySink& keys) {
    if (first != '[' && first != 'O') return false;
    const KeyTable::Introducer introducer =
        first == '[' ? KeyTable::Introducer::Csi : KeyTable::Introducer::Ss3;
    if (!bareFinal(introducer, second)) return false;
    state_ = State::Ground;
    sequence_.introducer = introducer;
    sequence_.length = 0;
    sequenceAlt_ = false;
    finishBareSequence(second, keys);
    return true;
  }
  // True right after an Esc that begins a key: the next byte belongs to the same key (Alt with
  // it, or a sequence), so that key cannot end a line.
  bool afterEscape() const { return state_ == State::Escape; }
  bool releasesReported() const { return kittyKeys_.releasesReported(); }
  // How many answers to the query for kitty's flags have come (kitty_keys.h).
  uint32_t flagsAnswers() const { return kittyKeys_.flagsAnswers(); }
  // Nothing more came in time: a lone Esc is the Esc key, "Esc [", "Esc O" and a string's
  // introducer alone are Alt with that character, any longer unfinished sequence or string is
  // nothing.
  void expire(KeySink& keys);
  // The end of input: what is waiting is decided as by expire, a partly read character and an
  // unfinished string dropped.
  void finish(KeySink& keys);

  // Sequences longer than this are no key, but for kitty's `u` form, whose text may be long; each
  // is read up to its final byte.
  static constexpr size_t kMaxSequenceLength = 32;

 private:
  enum class State : uint8_t {
    Ground,        // between keys
    Escape,        // after Esc
    EscapeEscape,  // after Esc Esc: Alt with a sequence, or two Esc keys
    Csi,           // after Esc [ (the parameters in sequence_)
    Ss3,           // after Esc O
    LinuxConsole,  // after Esc [ [
    MouseReport,   // after Esc [ M: the report's bytes are skipped
    Introducer,    // after Esc ], Esc P, Esc _, Esc ^ or Esc X: a string, or Alt with that key
    String,        // inside a reply string
    StringEscape,  // after an Esc inside a reply string
  };

  const KeyEvent& printableKey(uint8_t byte) const { return printableKeys_[byte - 0x20]; }

  // A final byte that ends a sequence without parameters as a key of the table: for CSI not
  // "[" (the Linux console's keys follow), "M" (a mouse report follows), nor the finals of
  // kitty's protocol, which it reads itself.
  bool bareFinal(KeyTable::Introducer introducer, uint8_t byte) const {
    if (!isFinalByte(byte)) return false;
    return introducer == KeyTable::Introducer::Ss3 ||
           (byte != '[' && byte != 'M' && byte != 'u' && byte != '~' &&
            !kittyKeys_.releasesReported());
  }
  bool bareFinal(uint8_t byte) const {
    return bareFinal(state_ == State::Ss3 ? KeyTable::Introducer::Ss3 : KeyTable::Introducer::Csi,
                     byte);
  }
  [[gnu::always_inline]] void finishBareSequence(uint8_t final, KeySink& keys) {
    sequence_.final = final;
    const BareSequenceKey& bare = bareSequenceKey(sequence_.introducer, final);
    if (!bare.known) return;
    if (!sequenceAlt_ && !altNext_) {
      keys.take(bare.key, KeyMotion::Stroke);  // the key as the table has it: no copy
      return;
    }
    emitWithAlt(bare.key, keys);
  }
  void emitWithAlt(KeyEvent key, KeySink& keys);
  // Out of line, so that the fast path is inlined where bytes are read: 321 -> 301 a key (arrows).
  [[gnu::noinline]] void feedOtherByte(uint8_t byte, KeySink& keys);
  void groundByte(uint8_t byte, KeySink& keys);
  void escapeByte(uint8_t byte, KeySink& keys);
  void csiByte(uint8_t byte, KeySink& keys);
  void ss3Byte(uint8_t byte, KeySink& keys);
  void sequenceByte(uint8_t byte, KeySink& keys);
  void stringByte(uint8_t byte, KeySink& keys);
  void openString();
  bool endsString(uint8_t byte);
  void c1Control(uint32_t control);
  void characterByte(uint8_t byte, KeySink& keys);
  void finishSequence(uint8_t final, KeySink& keys);
  struct BareSequenceKey {
    KeyEvent key;
    bool known = false;  // the sequence is a key
  };
  using BareSequenceKeys = std::array<std::array<BareSequenceKey, 0x7F - 0x40>, 2>;  // CSI, SS3
  static BareSequenceKeys bareSequenceKeys();
  static const BareSequenceKey& bareSequenceKey(KeyTable::Introducer introducer, uint8_t final) {
    static const BareSequenceKeys keys = bareSequenceKeys();  // made when first needed
    return keys[introducer == KeyTable::Introducer::Ss3 ? 1 : 0][final - 0x40];
  }
  void startSequence(State state, KeyTable::Introducer introducer, bool alt);
  void emit(KeyEvent key, KeySink& keys);
  void emitNamed(NamedKey key, uint32_t modifiers, KeySink& keys);

  TerminalEncoding& encoding_;
  std::array<KeyEvent, 0x7F - 0x20> printableKeys_;  // the printable ASCII keys, looked up once
  KittyKeys kittyKeys_;                              // kitty's protocol and xterm's modifyOtherKeys
  const LineEnds lineEnds_;
  State state_ = State::Ground;
  ControlSequence sequence_;       // the sequence read so far
  bool sequenceAlt_ = false;       // the sequence came after an extra Esc (Alt)
  bool altNext_ = false;           // the next key comes after an Esc (Alt)
  bool characterAlt_ = false;      // the character partly read came after an Esc (Alt)
  StreamLineEnds streamLineEnds_;  // a stream's line ends: CR, LF, CR LF
  int mouseBytesLeft_ = 0;         // bytes of an old-style mouse report still to skip
  uint8_t introducer_ = 0;         // the byte after the Esc that may open a string
  Utf8::Decoder stringCharacter_;  // a UTF-8 string's characters, for its 8-bit ST
};
