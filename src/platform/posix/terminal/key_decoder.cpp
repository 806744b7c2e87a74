#include "key_decoder.h"

#include "key_table.h"

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;
constexpr int kMouseReportBytes = 3;  // button, column and row, each 32 + its value

bool isParameterOrIntermediate(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}
bool isFinal(uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

bool isNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The numeric parameters of a sequence ("1;5" gives 1 and 5; an empty one is 0). Returns false
// for anything but digits and semicolons (private markers, intermediates).
bool parseParameters(const std::string& sequence, std::vector<int>& parameters) {
  parameters.assign(1, 0);
  for (const char c : sequence) {
    if (c == ';') {
      parameters.push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& value = parameters.back();
      if (value < 10000) value = value * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8); Meta counts as Alt.
uint32_t modifiersOf(int parameter) {
  if (parameter < 2) return 0;
  const int bits = (parameter - 1) & 0x0F;
  uint32_t modifiers = 0;
  if (bits & 1) modifiers |= ControlKey::kShift;
  if (bits & (2 | 8)) modifiers |= ControlKey::kLeftAlt;
  if (bits & 4) modifiers |= ControlKey::kLeftCtrl;
  return modifiers;
}

// The key of a letter-final sequence (CSI or SS3): the cursor keys, keypad 5, F1 to F4.
bool letterKey(uint8_t final, NamedKey& key) {
  switch (final) {
    case 'A': key = NamedKey::Up; return true;
    case 'B': key = NamedKey::Down; return true;
    case 'C': key = NamedKey::Right; return true;
    case 'D': key = NamedKey::Left; return true;
    case 'E': key = NamedKey::Clear; return true;
    case 'F': key = NamedKey::End; return true;
    case 'H': key = NamedKey::Home; return true;
    case 'P': key = NamedKey::F1; return true;
    case 'Q': key = NamedKey::F2; return true;
    case 'R': key = NamedKey::F3; return true;
    case 'S': key = NamedKey::F4; return true;
    default: return false;
  }
}

NamedKey functionKey(int n) {
  return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + n - 1);
}

// The keys of the VT220 "Esc [ n ~" sequences, by n.
struct TildeKey {
  int number;
  NamedKey key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, NamedKey::Home},   {2, NamedKey::Insert},   {3, NamedKey::Delete}, {4, NamedKey::End},
    {5, NamedKey::PageUp}, {6, NamedKey::PageDown}, {7, NamedKey::Home},   {8, NamedKey::End},
    {11, NamedKey::F1},    {12, NamedKey::F2},      {13, NamedKey::F3},    {14, NamedKey::F4},
    {15, NamedKey::F5},    {17, NamedKey::F6},      {18, NamedKey::F7},    {19, NamedKey::F8},
    {20, NamedKey::F9},    {21, NamedKey::F10},     {23, NamedKey::F11},   {24, NamedKey::F12},
    {25, NamedKey::F13},   {26, NamedKey::F14},     {28, NamedKey::F15},   {29, NamedKey::F16},
    {31, NamedKey::F17},   {32, NamedKey::F18},     {33, NamedKey::F19},   {34, NamedKey::F20},
};

bool tildeKey(int number, NamedKey& key) {
  for (const TildeKey& entry : kTildeKeys) {
    if (entry.number == number) {
      key = entry.key;
      return true;
    }
  }
  return false;
}

// The keypad in application mode: Esc O followed by a letter.
bool applicationKeypadKey(uint8_t final, NamedKey& key) {
  if (final >= 'p' && final <= 'y') {
    key = static_cast<NamedKey>(static_cast<int>(NamedKey::Keypad0) + (final - 'p'));
    return true;
  }
  switch (final) {
    case 'M': key = NamedKey::KeypadEnter; return true;
    case 'j': key = NamedKey::KeypadMultiply; return true;
    case 'k': key = NamedKey::KeypadPlus; return true;
    case 'm': key = NamedKey::KeypadMinus; return true;
    case 'n': key = NamedKey::KeypadDecimal; return true;
    case 'o': key = NamedKey::KeypadDivide; return true;
    default: return false;
  }
}

}  // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t count, std::vector<KeyPress>& keys) {
  for (size_t i = 0; i < count; ++i) feedByte(bytes[i], keys);
}

void KeyDecoder::feedByte(uint8_t byte, std::vector<KeyPress>& keys) {
  switch (state_) {
    case State::Ground: groundByte(byte, keys); break;
    case State::Escape:
    case State::EscapeEscape: escapeByte(byte, keys); break;
    case State::Csi: csiByte(byte, keys); break;
    case State::Ss3: ss3Byte(byte, keys); break;
    case State::SkipSequence:
      if (isParameterOrIntermediate(byte)) break;
      state_ = State::Ground;
      if (!isFinal(byte)) groundByte(byte, keys);
      break;
    case State::MouseReport:
      if (--mouseBytesLeft_ == 0) state_ = State::Ground;
      break;
  }
}

void KeyDecoder::expire(std::vector<KeyPress>& keys) {
  const State state = state_;
  state_ = State::Ground;
  switch (state) {
    case State::Ground: break;
    case State::Escape: emitNamed(NamedKey::Escape, 0, keys); break;
    case State::EscapeEscape:
      emitNamed(NamedKey::Escape, 0, keys);
      emitNamed(NamedKey::Escape, 0, keys);
      break;
    case State::Csi:
    case State::Ss3:
      if (!sequence_.empty()) break;
      if (sequenceAlt_) emitNamed(NamedKey::Escape, 0, keys);
      altNext_ = true;
      emit(KeyTable::typed(state == State::Csi ? U'[' : U'O'), keys);
      break;
    case State::SkipSequence:
    case State::MouseReport: break;
  }
}

void KeyDecoder::finish(std::vector<KeyPress>& keys) {
  expire(keys);
  encoding_.resetDecoder();
  altNext_ = false;
  streamLineEnds_.reset();
}

// ---- Between keys ----

void KeyDecoder::groundByte(uint8_t byte, std::vector<KeyPress>& keys) {
  if (encoding_.decoding()) {
    characterByte(byte, keys);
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
  } else {
    characterByte(byte, keys);
  }
}

void KeyDecoder::characterByte(uint8_t byte, std::vector<KeyPress>& keys) {
  const TerminalEncoding::Decoded decoded = encoding_.decodeByte(byte);
  switch (decoded.status) {
    case TerminalEncoding::Decoded::Status::Incomplete: break;
    case TerminalEncoding::Decoded::Status::Character:
      emit(KeyTable::typed(decoded.character), keys);
      break;
    case TerminalEncoding::Decoded::Status::Invalid:
      altNext_ = false;
      if (decoded.byteUnused) groundByte(byte, keys);
      break;
  }
}

// ---- Escape sequences ----

void KeyDecoder::startSequence(State state, bool alt) {
  state_ = state;
  sequence_.clear();
  sequenceAlt_ = alt;
}

void KeyDecoder::escapeByte(uint8_t byte, std::vector<KeyPress>& keys) {
  const bool afterTwoEscapes = state_ == State::EscapeEscape;
  if (byte == '[') {
    startSequence(State::Csi, afterTwoEscapes);
  } else if (byte == 'O') {
    startSequence(State::Ss3, afterTwoEscapes);
  } else if (afterTwoEscapes) {
    // Esc Esc and no sequence: the first was the Esc key, the second begins anew.
    emitNamed(NamedKey::Escape, 0, keys);
    state_ = State::Escape;
    escapeByte(byte, keys);
  } else if (byte == kEscape) {
    state_ = State::EscapeEscape;
  } else {
    state_ = State::Ground;
    altNext_ = true;
    groundByte(byte, keys);
  }
}

// Parameters and intermediates are collected up to the final byte. Any other byte breaks the
// sequence and is read afresh. The Linux console's "Esc [ [ A" to "Esc [ [ E" are F1 to F5.
// "Esc [ M" is the old mouse report; its three bytes may be anything, control bytes included.
void KeyDecoder::csiByte(uint8_t byte, std::vector<KeyPress>& keys) {
  if (sequence_ == "[") {
    state_ = State::Ground;
    if (byte >= 'A' && byte <= 'E') {
      emitNamed(functionKey(byte - 'A' + 1), sequenceAlt_ ? ControlKey::kLeftAlt : 0, keys);
    } else if (!isFinal(byte)) {
      groundByte(byte, keys);
    }
  } else if (sequence_.empty() && byte == '[') {
    sequence_.assign(1, '[');
  } else if (sequence_.empty() && byte == 'M') {
    state_ = State::MouseReport;  // no key ends in "Esc [ M"
    mouseBytesLeft_ = kMouseReportBytes;
  } else if (byte == '$' && isNumber(sequence_)) {
    state_ = State::Ground;
    finishCsi(byte, keys);  // rxvt's Shift form: an intermediate byte in the place of "~"
  } else if (isParameterOrIntermediate(byte)) {
    sequence_ += static_cast<char>(byte);
    if (sequence_.size() > kMaxSequenceLength) state_ = State::SkipSequence;
  } else if (isFinal(byte)) {
    state_ = State::Ground;
    finishCsi(byte, keys);
  } else {
    state_ = State::Ground;
    groundByte(byte, keys);
  }
}

void KeyDecoder::ss3Byte(uint8_t byte, std::vector<KeyPress>& keys) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    sequence_ += static_cast<char>(byte);
    if (sequence_.size() > kMaxSequenceLength) state_ = State::SkipSequence;
  } else if (isFinal(byte)) {
    state_ = State::Ground;
    finishSs3(byte, keys);
  } else {
    state_ = State::Ground;
    groundByte(byte, keys);
  }
}

// "Esc [ 1 ; m X" for the letter keys, "Esc [ n ; m ~" for the VT220 keys, "Esc [ Z" for
// Shift+Tab; rxvt marks Shift, Ctrl and both by the finals $, ^ and @ instead of "~".
void KeyDecoder::finishCsi(uint8_t final, std::vector<KeyPress>& keys) {
  if (kittyKeys_.decode(sequence_, final, sequenceAlt_, keys)) return;
  std::vector<int> parameters;
  if (!parseParameters(sequence_, parameters) || parameters.size() > 2) return;
  const int first = parameters[0];
  uint32_t modifiers = parameters.size() > 1 ? modifiersOf(parameters[1]) : 0;
  if (sequenceAlt_) modifiers |= ControlKey::kLeftAlt;

  NamedKey key;
  if (letterKey(final, key)) {
    if (first <= 1) emitNamed(key, modifiers, keys);
    return;
  }
  switch (final) {
    case 'Z':
      if (first <= 1) emitNamed(NamedKey::Tab, modifiers | ControlKey::kShift, keys);
      return;
    case '$': modifiers |= ControlKey::kShift; break;
    case '^': modifiers |= ControlKey::kLeftCtrl; break;
    case '@': modifiers |= ControlKey::kLeftCtrl | ControlKey::kShift; break;
    case '~': break;
    default: return;
  }
  if (tildeKey(first, key)) emitNamed(key, modifiers, keys);
}

// "Esc O X", with a modifier digit before the letter on some terminals ("Esc O 5 D").
void KeyDecoder::finishSs3(uint8_t final, std::vector<KeyPress>& keys) {
  std::vector<int> parameters;
  if (!parseParameters(sequence_, parameters) || parameters.size() > 2) return;
  uint32_t modifiers = modifiersOf(parameters.back());
  if (sequenceAlt_) modifiers |= ControlKey::kLeftAlt;

  NamedKey key;
  if (letterKey(final, key) || applicationKeypadKey(final, key)) {
    emitNamed(key, modifiers, keys);
  } else if (final == 'X') {
    KeyPress equals = KeyTable::typed(U'=');
    equals.modifiers |= modifiers;
    emit(equals, keys);
  }
}

// ---- Output ----

// An Esc just before a key is Alt held with it (the left Alt key, as terminals send it).
void KeyDecoder::emit(KeyPress key, std::vector<KeyPress>& keys) {
  if (altNext_) key.modifiers |= ControlKey::kLeftAlt;
  altNext_ = false;
  keys.push_back(key);
}

void KeyDecoder::emitNamed(NamedKey key, uint32_t modifiers, std::vector<KeyPress>& keys) {
  emit(KeyTable::named(key, modifiers), keys);
}
