// The key decoder against arbitrary input. Besides the sanitizers' checks, every input must
// hold to what the decoder promises:
// - a read split anywhere gives the same keys as the whole read (sequences survive splits),
//   whether the pieces are single bytes, a few bytes or long runs;
// - no more key presses than bytes, nor releases, and no modifier flags but Shift, Ctrl, Alt, the
// lock keys' and
//   enhanced;
// - after a time-out nothing waits any more;
// - the Esc byte never comes out as a typed character (only as the Esc key, or Ctrl+[ as a
//   console gives it);
// - without an Esc byte or an 8-bit control nothing can swallow a printable ASCII byte: each
//   one comes out as a key with that character, in order, whatever broken characters stand
//   between them.
//
// The first input byte picks the terminal's encoding and the line ends, the second seeds the
// split points; the rest are the bytes from the terminal.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "input/key_decoder.h"
#include "posix/key_events.h"

namespace {

constexpr const char* kCodesets[] = {"UTF-8", "KOI8-R", "ANSI_X3.4-1968", "CP866", "ISO-8859-5"};
constexpr uint32_t kKnownModifiers =
    ControlKey::kShift | ControlKey::kLeftCtrl | ControlKey::kRightCtrl | ControlKey::kLeftAlt |
    ControlKey::kRightAlt | ControlKey::kNumLock | ControlKey::kCapsLock | ControlKey::kEnhancedKey;

// A broken promise ends the run; the line says which one.
void require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: check failed\n", file, line);
  std::abort();
}

// Opening a converter costs more than decoding a whole input, so each encoding is opened once.
// The decoder's finish() drops any partly read character, so no input leaves state behind.
TerminalEncoding& encodingFor(size_t index) {
  static std::unique_ptr<TerminalEncoding> encodings[std::size(kCodesets)];
  if (!encodings[index]) encodings[index] = std::make_unique<TerminalEncoding>(kCodesets[index]);
  return *encodings[index];
}

// A small linear congruential generator: the same split points for the same input.
struct Splitter {
  uint32_t state;
  uint32_t next(uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  }
  // Mostly short pieces, as a terminal's reads deliver them, now and then a long run.
  size_t pieceLength(size_t left) {
    if (next(4) == 0) return 1 + next(static_cast<uint32_t>(left));
    return std::min<size_t>(left, 1 + next(8));
  }
};

void checkKeys(const std::vector<KeyEvent>& keys, size_t byteCount) {
  const auto presses = static_cast<size_t>(
      std::count_if(keys.begin(), keys.end(), [](const KeyEvent& key) { return key.keyDown; }));
  require(presses <= byteCount && keys.size() - presses <= byteCount);
  for (const KeyEvent& key : keys) {
    require((key.controlKeyState & ~kKnownModifiers) == 0);
    require(key.character != kEscape || key.virtualKeyCode == VirtualKey::kEscape ||
            (key.virtualKeyCode == 0xDB && (key.controlKeyState & ControlKey::kLeftCtrl) != 0));
  }
}

// Every encoding is a superset of ASCII, and only an Esc or an 8-bit control (alone or as the
// last byte of its UTF-8 form) starts a sequence that takes ASCII bytes into it; a broken
// multibyte character gives its ASCII byte back to be read afresh.
void checkAsciiKept(const TerminalEncoding& encoding, const uint8_t* bytes, size_t count,
                    const std::vector<KeyEvent>& keys) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == kEscape || encoding.isC1Byte(bytes[i])) return;
  }
  std::vector<uint8_t> sent;
  for (size_t i = 0; i < count; ++i) {
    if (isPrintableAscii(bytes[i])) sent.push_back(bytes[i]);
  }
  std::vector<uint8_t> typed;
  for (const KeyEvent& key : keys) {
    if (key.keyDown && isPrintableAscii(key.character)) typed.push_back(key.character);
  }
  require(typed == sent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TerminalEncoding& encoding = encodingFor(data[0] % std::size(kCodesets));
  const auto lineEnds =
      (data[0] & 0x80) != 0 ? KeyDecoder::LineEnds::Stream : KeyDecoder::LineEnds::Terminal;
  Splitter splitter{data[1]};
  const uint8_t* bytes = data + 2;
  const size_t count = size - 2;

  KeyEvents whole;
  whole.events.reserve(2 * count);
  {
    KeyDecoder decoder(encoding, lineEnds);
    feedBytes(decoder, bytes, count, whole);
    decoder.finish(whole);
    require(!decoder.awaitsSequence());
  }
  checkKeys(whole.events, count);
  checkAsciiKept(encoding, bytes, count, whole.events);

  KeyEvents split;
  split.events.reserve(2 * count);
  {
    KeyDecoder decoder(encoding, lineEnds);
    for (size_t at = 0; at < count;) {
      const size_t length = splitter.pieceLength(count - at);
      feedBytes(decoder, bytes + at, length, split);
      at += length;
    }
    decoder.finish(split);
  }
  require(split.events == whole.events);

  KeyEvents timed;
  timed.events.reserve(2 * count);
  {
    KeyDecoder decoder(encoding, lineEnds);
    for (size_t at = 0; at < count;) {
      const size_t length = splitter.pieceLength(count - at);
      feedBytes(decoder, bytes + at, length, timed);
      at += length;
      if (splitter.next(3) == 0) {
        decoder.expire(timed);
        require(!decoder.awaitsSequence());
      }
    }
    decoder.finish(timed);
  }
  checkKeys(timed.events, count);
  return 0;
}
