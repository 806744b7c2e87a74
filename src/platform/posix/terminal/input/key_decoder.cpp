#include "input/key_decoder.h"

#include <array>

#include "input/key_table.h"

namespace {

// The 8-bit controls a key decoder reads: CSI, SS3, the string introducers (DCS, SOS, OSC, PM,
// APC) and ST.
constexpr uint32_t kCsi8 = 0x9B;
constexpr uint32_t kSs38 = 0x8F;
constexpr uint32_t kDcs8 = 0x90;
constexpr uint32_t kSos8 = 0x98;
constexpr uint32_t kOsc8 = 0x9D;
constexpr uint32_t kPm8 = 0x9E;
constexpr uint32_t kApc8 = 0x9F;
constexpr uint32_t kSt8 = 0x9C;
constexpr int kMouseReportBytes = 3;  // button, column and row, each 32 + its value

using KeyTable::Introducer;

// The second byte of the strings' introducers: OSC, DCS, APC, PM, SOS.
bool opensString(uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

}  // namespace

KeyDecoder::KeyDecoder(TerminalEncoding& encoding, LineEnds lineEnds)
    : encoding_(encoding), lineEnds_(lineEnds) {
  for (size_t i = 0; i < printableKeys_.size(); ++i) {
    printableKeys_[i] = KeyTable::typed(U' ' + static_cast<char32_t>(i));
  }
}

void KeyDecoder::feedOtherByte(uint8_t byte, KeySink& keys) {
  switch (state_) {
    case State::Ground: groundByte(byte, keys); break;
    case State::Escape:
    case State::EscapeEscape: escapeByte(byte, keys); break;
    case State::Csi: csiByte(byte, keys); break;
    case State::Ss3: ss3Byte(byte, keys); break;
    case State::LinuxConsole: sequenceByte(byte, keys); break;
    case State::MouseReport:
      if (--mouseBytesLeft_ == 0) state_ = State::Ground;
      break;
    case State::Introducer:
      openString();
      stringByte(byte, keys);
      break;
    case State::String:
    case State::StringEscape: stringByte(byte, keys); break;
  }
}

void KeyDecoder::expire(KeySink& keys) {
  if (!awaitsSequence()) return;
  const State state = state_;
  state_ = State::Ground;
  switch (state) {
    case State::Escape: emitNamed(NamedKey::Escape, 0, keys); break;
    case State::EscapeEscape:
      emitNamed(NamedKey::Escape, 0, keys);
      emitNamed(NamedKey::Escape, 0, keys);
      break;
    case State::Csi:
    case State::Ss3:
      if (sequence_.length != 0) break;
      if (sequenceAlt_) emitNamed(NamedKey::Escape, 0, keys);
      altNext_ = true;
      emit(KeyTable::typed(state == State::Csi ? U'[' : U'O'), keys);
      break;
    case State::Introducer:
      altNext_ = true;
      emit(printableKey(introducer_), keys);
      break;
    case State::StringEscape: emitNamed(NamedKey::Escape, 0, keys); break;
    default: break;
  }
}

void KeyDecoder::finish(KeySink& keys) {
  expire(keys);
  state_ = State::Ground;
  encoding_.resetDecoder();
  altNext_ = false;
  streamLineEnds_.reset();
}

// ---- Between keys ----

void KeyDecoder::groundByte(uint8_t byte, KeySink& keys) {
  if (encoding_.decoding()) {
    if (byte == kEscape) {
      state_ = State::Escape;  // the character's bytes after the sequence complete it
    } else {
      characterByte(byte, keys);
    }
    return;
  }
  if (lineEnds_ == LineEnds::Stream) {
    switch (streamLineEnds_.read(byte)) {
      case StreamLineEnds::Meaning::RestOfPair: return;
      case StreamLineEnds::Meaning::LineEnd: emitNamed(NamedKey::Enter, 0, keys); return;
      case StreamLineEnds::Meaning::Other: break;
    }
  }

  if (byte == kEscape) {
    state_ = State::Escape;
  } else if (byte < 0x20 || byte == kDelete) {
    emit(KeyTable::control(byte), keys);
  } else if (byte < 0x80) {
    emit(printableKey(byte), keys);  // ASCII is itself in every encoding the decoder reads
  } else if (encoding_.isC1Byte(byte)) {
    c1Control(byte);
  } else {
    characterByte(byte, keys);
  }
}

// An Esc before a character's first byte is Alt with that character; one that comes between
// its bytes (a sequence inside it) is Alt with the byte that breaks the character, if one does.
void KeyDecoder::characterByte(uint8_t byte, KeySink& keys) {
  if (!encoding_.decoding()) {
    characterAlt_ = altNext_;
    altNext_ = false;
  }
  const TerminalEncoding::Decoded decoded = encoding_.decodeByte(byte);
  switch (decoded.status) {
    case TerminalEncoding::Decoded::Status::Incomplete: break;
    case TerminalEncoding::Decoded::Status::Character:
      if (decoded.character >= 0x80 && decoded.character < 0xA0) {
        c1Control(decoded.character);
      } else {
        altNext_ = characterAlt_;
        emit(KeyTable::typed(decoded.character), keys);
      }
      break;
    case TerminalEncoding::Decoded::Status::Invalid:
      if (decoded.byteUnused) groundByte(byte, keys);
      break;
  }
}

// ---- Escape sequences ----

void KeyDecoder::startSequence(State state, Introducer introducer, bool alt) {
  state_ = state;
  sequence_.start(introducer);
  sequenceAlt_ = alt;
}

void KeyDecoder::escapeByte(uint8_t byte, KeySink& keys) {
  const bool afterTwoEscapes = state_ == State::EscapeEscape;
  if (byte == '[') {
    startSequence(State::Csi, Introducer::Csi, afterTwoEscapes);
  } else if (byte == 'O') {
    startSequence(State::Ss3, Introducer::Ss3, afterTwoEscapes);
  } else if (afterTwoEscapes) {
    // Esc Esc and no sequence: the first was the Esc key, the second begins anew.
    emitNamed(NamedKey::Escape, 0, keys);
    state_ = State::Escape;
    escapeByte(byte, keys);
  } else if (byte == kEscape) {
    state_ = State::EscapeEscape;
  } else if (opensString(byte)) {
    state_ = State::Introducer;
    introducer_ = byte;
  } else {
    state_ = State::Ground;
    altNext_ = true;
    groundByte(byte, keys);
  }
}

// An 8-bit control as its 7-bit form: CSI and SS3 begin their sequences and the introducers
// their strings (no key sends one, so none is an Alt key); every other is nothing.
void KeyDecoder::c1Control(uint32_t control) {
  switch (control) {
    case kCsi8: startSequence(State::Csi, Introducer::Csi, false); break;
    case kSs38: startSequence(State::Ss3, Introducer::Ss3, false); break;
    case kDcs8:
    case kSos8:
    case kOsc8:
    case kPm8:
    case kApc8: openString(); break;
    default: altNext_ = false; break;
  }
}

// Parameters and intermediates are collected up to the final byte. The Linux console's
// "Esc [ [ A" to "Esc [ [ E" are F1 to F5. "Esc [ M" is the old mouse report; its three bytes
// may be anything, control bytes included.
void KeyDecoder::csiByte(uint8_t byte, KeySink& keys) {
  if (sequence_.length == 0 && byte == '[') {
    state_ = State::LinuxConsole;
    sequence_.introducer = Introducer::LinuxConsole;
  } else if (sequence_.length == 0 && byte == 'M') {
    state_ = State::MouseReport;  // no key ends in "Esc [ M"
    mouseBytesLeft_ = kMouseReportBytes;
  } else if (byte == '$' && sequence_.plainNumber()) {
    state_ = State::Ground;
    finishSequence(byte, keys);  // rxvt's Shift form: an intermediate byte in the place of "~"
  } else if (!sequence_.add(byte)) {
    sequenceByte(byte, keys);
  }
}

// Only digits and ";" come between Esc O and its letter ("Esc O 5 D" on some terminals).
void KeyDecoder::ss3Byte(uint8_t byte, KeySink& keys) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    sequence_.add(byte);
  } else {
    sequenceByte(byte, keys);
  }
}

// The byte after a sequence's parameters: a final byte ends it, CAN and SUB abort it as a
// terminal's own parser does, and any other byte breaks it and is read afresh.
void KeyDecoder::sequenceByte(uint8_t byte, KeySink& keys) {
  state_ = State::Ground;
  if (isFinalByte(byte)) {
    finishSequence(byte, keys);
  } else if (byte != kCancel && byte != kSubstitute) {
    groundByte(byte, keys);
  }
}

// The keys of the sequences without parameters ("Esc [ D", "Esc O H": the cursor keys, the
// commonest sequences of all), CSI's and SS3's by final byte: the key table's entries for them,
// looked up once, on the first call.
KeyDecoder::BareSequenceKeys KeyDecoder::bareSequenceKeys() {
  BareSequenceKeys table{};
  for (const Introducer form : {Introducer::Csi, Introducer::Ss3}) {
    auto& finals = table[form == Introducer::Ss3 ? 1 : 0];
    for (size_t i = 0; i < finals.size(); ++i) {
      NamedKey key;
      uint32_t formModifiers;
      if (KeyTable::sequenceKey(form, static_cast<uint8_t>(0x40 + i), 0, key, formModifiers)) {
        finals[i] = {KeyTable::named(key, formModifiers), true};
      }
    }
  }
  return table;
}

// "Esc [ 1 ; m X" for the letter keys, "Esc [ n ; m ~" for the VT220 keys, "Esc [ Z" for
// Shift+Tab, rxvt's "$", "^" and "@" in the place of "~"; "Esc O m X" with the modifier alone.
// kitty's and xterm's forms of every key take what is theirs first.
void KeyDecoder::finishSequence(uint8_t final, KeySink& keys) {
  sequence_.final = final;
  const bool overLong = sequence_.length > kMaxSequenceLength;
  if (sequence_.introducer == Introducer::Csi && (!overLong || final == 'u') &&
      kittyKeys_.decode(sequence_, sequenceAlt_, keys)) {
    altNext_ = false;
    return;
  }
  if (overLong) return;
  if (sequence_.length == 0 && sequence_.introducer != Introducer::LinuxConsole) {
    finishBareSequence(final, keys);
    return;
  }
  if (!sequence_.plain() || sequence_.fields() > 2) return;
  const bool ss3 = sequence_.introducer == Introducer::Ss3;
  const uint32_t number = ss3 ? 0 : sequence_.number(0);
  const uint32_t parameter = sequence_.number(sequence_.fields() - 1);
  uint32_t modifiers = ss3 || sequence_.fields() > 1
                           ? KeyTable::modifiers(parameter, KeyTable::ModifierBits::Xterm)
                           : 0;
  if (sequenceAlt_) modifiers |= ControlKey::kLeftAlt;

  NamedKey key;
  uint32_t formModifiers;
  if (KeyTable::sequenceKey(sequence_.introducer, final, number, key, formModifiers)) {
    emitNamed(key, modifiers | formModifiers, keys);
  }
}

// A sequence without parameters after an extra Esc, or a key after an Esc.
void KeyDecoder::emitWithAlt(KeyEvent key, KeySink& keys) {
  if (sequenceAlt_) key.controlKeyState |= ControlKey::kLeftAlt;
  emit(key, keys);
}

// ---- Reply strings ----

void KeyDecoder::openString() {
  state_ = State::String;
  stringCharacter_.reset();
}

void KeyDecoder::stringByte(uint8_t byte, KeySink& keys) {
  if (state_ == State::StringEscape) {
    state_ = State::Ground;
    if (byte == '\\') return;  // ST
    state_ = State::Escape;    // the string ended without its ST: a new sequence begins
    escapeByte(byte, keys);
    return;
  }
  if (byte >= 0x80) {
    if (endsString(byte)) state_ = State::Ground;
    return;
  }
  stringCharacter_.reset();
  if (byte == kEscape) {
    state_ = State::StringEscape;
  } else if (byte == kBell || byte == kCancel || byte == kSubstitute) {
    state_ = State::Ground;
  } else if (byte < 0x20) {
    state_ = State::Ground;
    groundByte(byte, keys);
  }
}

// The 8-bit ST: in UTF-8 the character U+009C, or its bare byte where no character is being
// read (a continuation byte 0x9C is part of the text: "Ŝ" is C5 9C); elsewhere its byte where
// the encoding keeps C1.
bool KeyDecoder::endsString(uint8_t byte) {
  if (!encoding_.isUtf8()) return byte == kSt8 && encoding_.isC1Byte(byte);
  bool within = stringCharacter_.decoding();
  Utf8::Decoder::Step step = stringCharacter_.feed(byte);
  if (step.status == Utf8::Decoder::Step::Status::Invalid && step.byteUnused) {
    within = false;
    step = stringCharacter_.feed(byte);
  }
  if (step.status == Utf8::Decoder::Step::Status::Character) return step.character == kSt8;
  return step.status == Utf8::Decoder::Step::Status::Invalid && !within && byte == kSt8;
}

// ---- Output ----

// An Esc just before a key is Alt held with it (the left Alt key, as terminals send it).
void KeyDecoder::emit(KeyEvent key, KeySink& keys) {
  if (altNext_) key.controlKeyState |= ControlKey::kLeftAlt;
  altNext_ = false;
  keys.take(key, KeyMotion::Stroke);
}

void KeyDecoder::emitNamed(NamedKey key, uint32_t modifiers, KeySink& keys) {
  emit(KeyTable::named(key, modifiers), keys);
}
