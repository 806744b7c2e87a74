#include "encoding/terminal_encoding.h"

#include <langinfo.h>
#include <unistd.h>  // environ

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "cells/utf8.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr char kUnicode[] = "UTF-32LE";  // no byte-order mark, the machine's order irrelevant

bool isUtf8Name(std::string_view codeset) {
  std::string letters;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return letters == "UTF8";
}

// The codeset part of a locale name: "ru_RU.KOI8-R@euro" gives "KOI8-R".
std::string codesetOfLocaleName(const char* name) {
  if (name == nullptr) return {};
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return {};
  std::string codeset = dot + 1;
  const size_t at = codeset.find('@');
  if (at != std::string::npos) codeset.resize(at);
  return codeset;
}

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides. Their values are
// found in one pass over the environment, not one for each; the first entry of a name counts,
// as with getenv().
std::string codesetFromEnvironment() {
  constexpr std::string_view kNames[] = {"LC_ALL=", "LC_CTYPE=", "LANG="};
  const char* values[3] = {};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if ((*entry)[0] != 'L') continue;
    for (size_t i = 0; i < 3; ++i) {
      if (values[i] == nullptr && std::strncmp(*entry, kNames[i].data(), kNames[i].size()) == 0) {
        values[i] = *entry + kNames[i].size();
      }
    }
  }
  for (const char* value : values) {
    if (value != nullptr && *value != '\0') return codesetOfLocaleName(value);
  }
  return {};
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// What `converter` makes of the whole of `text`, shift back to the initial state included;
// nothing when it fails.
std::optional<std::string> converted(iconv_t converter, std::string_view text) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string in(text);
  std::string out(text.size() * 8 + 16, '\0');
  char* next = in.data();
  size_t inLeft = in.size();
  char* result = out.data();
  size_t resultLeft = out.size();
  if (iconv(converter, &next, &inLeft, &result, &resultLeft) == static_cast<size_t>(-1) ||
      iconv(converter, nullptr, nullptr, &result, &resultLeft) == static_cast<size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(out.size() - resultLeft);
  return out;
}

}  // namespace

std::string TerminalEncoding::localeCodeset() {
  // A locale named as UTF-8 is UTF-8: no need to load it (which reads the locale archive and
  // its aliases). Other names are resolved by the C library, which knows their aliases.
  const std::string named = codesetFromEnvironment();
  if (isUtf8Name(named)) return named;

  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    codeset = nl_langinfo(CODESET);
  } else {
    codeset = codesetFromEnvironment();
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset.empty() ? "ANSI_X3.4-1968" : codeset;
}

TerminalEncoding::TerminalEncoding(std::string_view codeset)
    : utf8_(isUtf8Name(codeset)), singleByte_(SingleByteEncoding::named(codeset)) {
  if (utf8_ || singleByte_ != nullptr) return;
  const std::string name(codeset);
  toTerminal_ = iconv_open(name.c_str(), kUnicode);
  fromTerminal_ = iconv_open(kUnicode, name.c_str());
  if (!keepsAscii()) dropConverters();
}

TerminalEncoding::~TerminalEncoding() {
  dropConverters();
}

// True when the printable ASCII characters, written as one text, are the same bytes in the
// terminal's encoding both ways, with nothing added (no byte-order mark, no shift).
bool TerminalEncoding::keepsAscii() {
  if (toTerminal_ == kNoConverter || fromTerminal_ == kNoConverter) return false;
  std::string ascii;
  std::string unicode;
  for (char c = ' '; c < 0x7F; ++c) {
    ascii += c;
    unicode += {c, '\0', '\0', '\0'};  // UTF-32LE
  }
  return converted(toTerminal_, unicode) == ascii && converted(fromTerminal_, ascii) == unicode;
}

void TerminalEncoding::dropConverters() {
  if (toTerminal_ != kNoConverter) iconv_close(toTerminal_);
  if (fromTerminal_ != kNoConverter) iconv_close(fromTerminal_);
  toTerminal_ = kNoConverter;
  fromTerminal_ = kNoConverter;
}

// ---- Display ----

// Printable ASCII first: it is most of what is shown, and the same byte in every encoding here.
std::string_view TerminalEncoding::encode(char32_t character, char (&scratch)[kScratchBytes]) {
  if (isControl(character) || !Utf8::isScalarValue(character)) {
    scratch[0] = '?';
  } else if (character < 0x80) {
    scratch[0] = static_cast<char>(character);
  } else if (utf8_) {
    return {scratch, Utf8::write(scratch, character)};
  } else if (singleByte_ != nullptr) {
    const int byte = singleByte_->byteOf(character);
    scratch[0] = byte >= 0 ? static_cast<char>(byte) : '?';
  } else {
    return encodeWithIconv(character);
  }
  return {scratch, 1};
}

// What iconv sends is kept only when the terminal reads it back as the character alone. That
// rules out control bytes (TCVN5712-1 has capital letters on the C0 bytes: Ú is 0x01, the
// terminal's Ctrl-A) and a letter sent decomposed, as a base letter and a combining mark (CP1258
// has no byte for Ạ and sends "A" and the dot below).
const std::string& TerminalEncoding::encodeWithIconv(char32_t character) {
  auto known = encoded_.find(character);
  if (known == encoded_.end()) {
    std::string bytes = "?";
    if (toTerminal_ != kNoConverter) {
      const char unicode[4] = {static_cast<char>(character), static_cast<char>(character >> 8),
                               static_cast<char>(character >> 16),
                               static_cast<char>(character >> 24)};
      // A stateful encoding may owe a shift back to its initial state: converted() adds it.
      const std::optional<std::string> sent =
          converted(toTerminal_, std::string_view(unicode, sizeof unicode));
      if (sent && readsBackAs(*sent, character)) bytes = *sent;
    }
    known = encoded_.emplace(character, std::move(bytes)).first;
  }
  return known->second;
}

// True when `bytes`, typed, read as `character` and nothing else. Read apart from the typed
// input, so a character partly typed stays as it is.
bool TerminalEncoding::readsBackAs(std::string_view bytes, char32_t character) {
  using Status = Decoded::Status;
  PartCharacter part;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    const Decoded decoded = decodeWithIconv(byte, part);
    if (decoded.status == Status::Invalid) return false;
    if (decoded.status == Status::Character) {
      return i + 1 == bytes.size() && decoded.character == character;
    }
  }
  return false;
}

// ---- Typed input ----

TerminalEncoding::Decoded TerminalEncoding::decodeByte(uint8_t byte) {
  if (utf8_) return utf8Decoder_.feed(byte);
  if (singleByte_ != nullptr) return decodeSingleByte(byte);
  return decodeWithIconv(byte, pending_);
}

// One byte is one character, or none.
TerminalEncoding::Decoded TerminalEncoding::decodeSingleByte(uint8_t byte) const {
  using Status = Decoded::Status;
  const char32_t character = singleByte_->character(byte);
  if (character == 0 && byte != 0) return {Status::Invalid, 0, false};
  return {Status::Character, character, false};
}

// The terminal's keys and escape sequences are ASCII: a byte below 0x80 that begins a character
// is itself, whatever iconv would make of it (TCVN5712-1 reads 0x01 as Ú). A control byte within
// a character ends it unfinished and is read again.
//
// Otherwise the bytes so far go to iconv whole: an incomplete multibyte character asks for
// more, an invalid one is dropped (its last byte may begin the next character). Where a letter
// may take a combining mark (TCVN5712-1, CP1258, CP1255), iconv holds the letter back to see
// whether one follows; the flush at the end gives it out, so the key is its letter at once and
// a mark typed after it is a character of its own.
TerminalEncoding::Decoded TerminalEncoding::decodeWithIconv(uint8_t byte, PartCharacter& part) {
  using Status = Decoded::Status;
  if (part.length == 0 && byte < 0x80) return {Status::Character, byte, false};
  if (byte < 0x20 || byte == 0x7F) {
    part.length = 0;
    return {Status::Invalid, 0, true};
  }
  if (fromTerminal_ == kNoConverter) return {Status::Invalid, 0, false};
  part.bytes[part.length++] = byte;
  unsigned char unicode[4];
  char* in = reinterpret_cast<char*>(part.bytes);
  size_t inLeft = static_cast<size_t>(part.length);
  char* result = reinterpret_cast<char*>(unicode);
  size_t resultLeft = sizeof unicode;
  iconv(fromTerminal_, nullptr, nullptr, nullptr, nullptr);
  const size_t status = iconv(fromTerminal_, &in, &inLeft, &result, &resultLeft);
  const bool failed = status == static_cast<size_t>(-1);
  if (failed && errno == EINVAL && part.length < kMaxCharacterBytes) return {};  // more to come
  // E2BIG with the room filled: more than one character came of the bytes, the first is taken.
  if (failed && !(errno == E2BIG && resultLeft == 0)) {
    const bool restart = part.length > 1;
    part.length = 0;
    return {Status::Invalid, 0, restart};
  }
  if (!failed) iconv(fromTerminal_, nullptr, nullptr, &result, &resultLeft);
  part.length = 0;
  if (resultLeft != 0) return {};  // a shift sequence alone: no character
  const char32_t c = unicode[0] | (char32_t{unicode[1]} << 8) | (char32_t{unicode[2]} << 16) |
                     (char32_t{unicode[3]} << 24);
  return {Status::Character, c, false};
}
