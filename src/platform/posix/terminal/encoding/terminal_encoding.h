#pragma once

// The terminal's own character encoding, taken from the locale: cells are shown in it and typed
// characters arrive in it. UTF-8 and the single-byte encodings of single_byte_encoding.h (ASCII,
// KOI8-R, CP866, ISO-8859-5, …) are converted here directly; any other encoding through iconv.
// A character the encoding lacks shows as "?", and so does one whose bytes the terminal would
// not read back as that character alone (a control byte, a letter sent with a combining mark).
//
// The terminal's control bytes and escape sequences are ASCII, so only an encoding in which
// every ASCII character is its own byte is of use: one that is not (UTF-16, UCS-2, UTF-32,
// UTF-7, …, whose ASCII comes with NUL bytes, byte-order marks or shifts) is treated as ASCII,
// as in the C locale, and every other character shows as "?".

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cells/utf8.h"
#include "encoding/single_byte_encoding.h"

class TerminalEncoding {
 public:
  // The codeset of the user's locale (LC_CTYPE from the environment), e.g. "UTF-8" or "KOI8-R".
  // The program's own locale is left as it was. When the environment names a locale that is
  // not installed, the codeset part of its name is taken at its word.
  static std::string localeCodeset();

  explicit TerminalEncoding(std::string_view codeset);
  ~TerminalEncoding();
  TerminalEncoding(const TerminalEncoding&) = delete;
  TerminalEncoding& operator=(const TerminalEncoding&) = delete;

  // The bytes that show `character`: in `scratch`, or kept by the encoding (those iconv gave),
  // valid until the next call; "?" when the encoding lacks it. Control characters are never
  // sent: they show as "?" too.
  static constexpr size_t kScratchBytes = 4;
  std::string_view encode(char32_t character, char (&scratch)[kScratchBytes]);
  bool isUtf8() const { return utf8_; }
  // True when `byte` alone, outside a character, is a C1 control (U+0080 to U+009F) in this
  // encoding, as a terminal with 8-bit controls sends them: in UTF-8, where no character begins
  // with it, and in the single-byte encodings that keep C1 there (ISO-8859-5), not in those
  // with letters there (KOI8-R, CP866, CP1251). iconv's are taken to have characters there.
  bool isC1Byte(uint8_t byte) const {
    if (byte < 0x80 || byte >= 0xA0) return false;
    if (utf8_) return true;
    return singleByte_ != nullptr && singleByte_->character(byte) == byte;
  }
  // True when no character takes more than kScratchBytes (UTF-8 and the single-byte tables;
  // iconv's may, with the shifts of a stateful encoding).
  bool boundedBytes() const { return utf8_ || singleByte_ != nullptr; }

  // Typed input, one byte at a time. A character may take several bytes; the reader says when
  // one is complete, and when the bytes so far are no character at all (as Utf8::Decoder does).
  // A byte that is a whole character is that character at once, even where a combining mark
  // could follow it: the terminal sends one key at a time. A byte below 0x80 that begins a
  // character is always itself, the terminal's control keys included.
  using Decoded = Utf8::Decoder::Step;
  Decoded decodeByte(uint8_t byte);
  // True while a character is partly read.
  bool decoding() const { return utf8_ ? utf8Decoder_.decoding() : pending_.length > 0; }
  // Drops a partly read character.
  void resetDecoder() {
    utf8Decoder_.reset();
    pending_.length = 0;
  }

 private:
  static constexpr int kMaxCharacterBytes = 8;
  struct PartCharacter {
    uint8_t bytes[kMaxCharacterBytes] = {};  // the bytes of a character partly read by iconv
    int length = 0;
  };

  Decoded decodeSingleByte(uint8_t byte) const;
  Decoded decodeWithIconv(uint8_t byte, PartCharacter& part);
  const std::string& encodeWithIconv(char32_t character);
  bool readsBackAs(std::string_view bytes, char32_t character);
  bool keepsAscii();
  void dropConverters();

  bool utf8_ = false;                                     // the fast path, without iconv
  const SingleBytePage* singleByte_ = nullptr;            // a table of our own, without iconv
  iconv_t toTerminal_ = reinterpret_cast<iconv_t>(-1);    // UTF-32 → terminal encoding
  iconv_t fromTerminal_ = reinterpret_cast<iconv_t>(-1);  // terminal encoding → UTF-32
  std::unordered_map<char32_t, std::string> encoded_;     // what iconv gave for each character

  Utf8::Decoder utf8Decoder_;  // typed UTF-8, without iconv
  PartCharacter pending_;      // typed input through iconv
};
