// The key decoder against arbitrary input. Besides the sanitizers' checks, every input must
// hold to what the decoder promises:
// - a read split anywhere gives the same keys as the whole read (sequences survive splits);
// - no more keys than bytes, and no modifier flags but Shift, Ctrl, Alt, the lock keys' and
//   enhanced;
// - after a time-out nothing waits any more;
// - the Esc byte never comes out as a typed character (only as the Esc key, or Ctrl+[ as a
//   console gives it).
//
// The first input byte picks the terminal's encoding and the line ends, the second seeds the
// split points; the rest are the bytes from the terminal.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/posix/terminal/key_decoder.h"

namespace {

constexpr const char* kCodesets[] = {"UTF-8", "KOI8-R", "ANSI_X3.4-1968", "CP866"};
constexpr uint32_t kKnownModifiers =
    ControlKey::kShift | ControlKey::kLeftCtrl | ControlKey::kRightCtrl | ControlKey::kLeftAlt |
    ControlKey::kRightAlt | ControlKey::kNumLock | ControlKey::kCapsLock | ControlKey::kEnhancedKey;

void require(bool condition) {
  if (!condition) std::abort();
}

// A small linear congruential generator: the same split points for the same input.
struct Splitter {
  uint32_t state;
  uint32_t next(uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  }
};

void checkKeys(const std::vector<KeyPress>& keys, size_t byteCount) {
  require(keys.size() <= byteCount);
  for (const KeyPress& key : keys) {
    require((key.modifiers & ~kKnownModifiers) == 0);
    require(key.character != 27 || key.virtualKey == VirtualKey::kEscape ||
            (key.virtualKey == 0xDB && (key.modifiers & ControlKey::kLeftCtrl) != 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char* codeset = kCodesets[data[0] % std::size(kCodesets)];
  const auto lineEnds =
      (data[0] & 0x80) != 0 ? KeyDecoder::LineEnds::Stream : KeyDecoder::LineEnds::Terminal;
  Splitter splitter{data[1]};
  const uint8_t* bytes = data + 2;
  const size_t count = size - 2;

  TerminalEncoding encoding(codeset);
  std::vector<KeyPress> whole;
  {
    KeyDecoder decoder(encoding, lineEnds);
    decoder.feed(bytes, count, whole);
    decoder.finish(whole);
    require(!decoder.awaitsSequence());
  }
  checkKeys(whole, count);

  std::vector<KeyPress> split;
  {
    KeyDecoder decoder(encoding, lineEnds);
    for (size_t at = 0; at < count;) {
      const size_t length = std::min<size_t>(count - at, 1 + splitter.next(8));
      decoder.feed(bytes + at, length, split);
      at += length;
    }
    decoder.finish(split);
  }
  require(split == whole);

  std::vector<KeyPress> timed;
  {
    KeyDecoder decoder(encoding, lineEnds);
    for (size_t at = 0; at < count;) {
      const size_t length = std::min<size_t>(count - at, 1 + splitter.next(8));
      decoder.feed(bytes + at, length, timed);
      at += length;
      if (splitter.next(3) == 0) {
        decoder.expire(timed);
        require(!decoder.awaitsSequence());
      }
    }
    decoder.finish(timed);
  }
  checkKeys(timed, count);
  return 0;
}
