#pragma once

// UTF-8, the one codec of the program: a character appended as its bytes, and bytes read one at
// a time into characters. Everything here can also be worked out while the program is built.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Utf8 {

// A Unicode scalar value: a code point up to U+10FFFF that is no surrogate.
constexpr bool isScalarValue(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Writes the bytes of `c`, which must be a scalar value, to `bytes` (room for 4); returns how
// many.
inline size_t write(char* bytes, char32_t c) {
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (c >> 18));
  bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Appends the bytes of `c`, which must be a scalar value, in one append.
inline void append(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, write(bytes, c));
}

// Reads bytes one at a time. A lead byte says how many continuation bytes follow; an overlong
// form, a surrogate or a code point beyond U+10FFFF is no character.
class Decoder {
 public:
  struct Step {
    enum class Status { Incomplete, Character, Invalid };
    Status status = Status::Incomplete;
    char32_t character = 0;
    bool byteUnused = false;  // Invalid only: the byte starts something new and is read again
  };

  constexpr Step feed(uint8_t byte) {
    using Status = Step::Status;
    if (length_ == 0) {
      if (byte < 0x80) return {Status::Character, byte, false};
      if (byte >= 0xC2 && byte <= 0xDF) {
        expected_ = 2;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        expected_ = 3;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        expected_ = 4;
      } else {
        return {Status::Invalid, 0, false};
      }
      bytes_[length_++] = byte;
      return {};
    }
    if ((byte & 0xC0) != 0x80) {
      length_ = 0;
      return {Status::Invalid, 0, true};
    }
    bytes_[length_++] = byte;
    if (length_ < expected_) return {};

    constexpr char32_t kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t c = bytes_[0] & kLeadMask[expected_];
    for (int i = 1; i < expected_; ++i) c = (c << 6) | (bytes_[i] & 0x3F);
    length_ = 0;
    if (c < kSmallest[expected_] || !isScalarValue(c)) return {Status::Invalid, 0, false};
    return {Status::Character, c, false};
  }

  // True while a character is partly read.
  constexpr bool decoding() const { return length_ > 0; }
  // Drops a partly read character.
  constexpr void reset() { length_ = 0; }

 private:
  uint8_t bytes_[4] = {};  // the bytes of the character being read
  int length_ = 0;         // how many of them have come
  int expected_ = 0;       // how many it has in all
};

}  // namespace Utf8
