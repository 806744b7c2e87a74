// The terminal's encodings against arbitrary input, both ways.
//
// Typed bytes go through the decoder one at a time, each byte it gives back read again, as the
// key decoder does. Whatever the bytes:
// - every character is a Unicode scalar value;
// - nothing swallows an ASCII byte: the characters below 0x80 that come out are exactly the
//   ASCII bytes that went in, in order (every encoding is a superset of ASCII);
// - in UTF-8 the characters are exactly those of a strict decoder written here, which drops the
//   maximal ill-formed subparts and reads the byte after them afresh, so no character after a
//   broken one is lost;
// - in a single-byte encoding each byte is one character or one invalid byte, and in it and in
//   UTF-8 the bytes of each character are exactly what the encoder makes of it.
//
// Characters (three bytes of input each, so also beyond U+10FFFF) go through the encoder:
// - a control character, a surrogate or a value beyond U+10FFFF is "?", ASCII is itself;
// - no control byte is ever sent;
// - what is sent is "?" (the encoding lacks the character) or decodes to one character, in a
//   single-byte encoding to the character itself; in UTF-8 it is the character's UTF-8 form.
//
// The first input byte picks the encoding; the rest are the bytes and the characters.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "encoding/terminal_encoding.h"
#include "posix/encoded.h"

namespace {

struct Codeset {
  const char* name;
  bool utf8;
  bool singleByte;        // every byte stands alone (defined or not)
  bool composes = false;  // iconv holds a letter back until it sees whether a mark follows
};

// The encodings whose letters take combining marks are where two faults lived: the decoder lost
// every letter that iconv held back for a mark that might follow (in TCVN5712-1 and CP1258 even
// "a", in CP1255 the Hebrew letters), and the encoder sent TCVN5712-1's capital letters on the
// C0 control bytes (Ú is 0x01) to the terminal as they were. Two more went with them: the
// decoder read TCVN5712-1's control keys as those letters, and the encoder sent a letter that
// CP1258 lacks decomposed, as two characters. The inputs of the corpus named "tcvn-*", "cp1255-*"
// and "cp1258-*" are those faults. With this false, these encodings are checked only for what
// held even then (the sanitizers, valid characters, "?" for what is no character).
constexpr bool kComposingEncodingsChecked = true;

constexpr Codeset kCodesets[] = {
    {"UTF-8", true, false},
    {"KOI8-R", false, true},
    {"CP866", false, true},
    {"ISO-8859-5", false, true},
    {"CP1251", false, true},
    {"KOI8-U", false, true},
    {"ANSI_X3.4-1968", false, true},   // the C locale's
    {"EUC-JP", false, false},          // multibyte, every byte of a character above 0x7F
    {"no-such-codeset", false, true},  // iconv knows nothing of it: ASCII alone
    {"TCVN5712-1", false, true, true},
    {"CP1258", false, true, true},
    {"CP1255", false, true, true},
};

// What may be required of an encoding's bytes as they stand.
bool fullyChecked(const Codeset& codeset) {
  return !codeset.composes || kComposingEncodingsChecked;
}

using Status = TerminalEncoding::Decoded::Status;

// A broken promise ends the run; the line says which one.
void require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "%s:%d: check failed\n", file, line);
  std::abort();
}

// Opening the converters costs more than a whole input, so each encoding is opened once, once
// for the bytes under test and once for checking what the encoder sends.
TerminalEncoding& encodingFor(size_t index, int copy) {
  static std::unique_ptr<TerminalEncoding> encodings[std::size(kCodesets)][2];
  auto& encoding = encodings[index][copy];
  if (!encoding) encoding = std::make_unique<TerminalEncoding>(kCodesets[index].name);
  encoding->resetDecoder();
  return *encoding;
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

bool isScalar(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// A strict UTF-8 decoder: the well-formed sequences of the Unicode standard (its table of
// well-formed byte sequences: the second byte's range depends on the lead), the maximal
// ill-formed subpart dropped and the byte after it read afresh.
std::vector<char32_t> strictUtf8(const uint8_t* bytes, size_t count) {
  std::vector<char32_t> characters;
  size_t i = 0;
  while (i < count) {
    const uint8_t lead = bytes[i];
    int length = 0;
    char32_t c = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;   // no overlong forms
      if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
      ++i;  // a continuation byte or a lead that no sequence has
      continue;
    }
    size_t next = i + 1;
    bool wellFormed = true;
    for (int k = 1; k < length; ++k) {
      const uint8_t least = k == 1 ? low : 0x80, most = k == 1 ? high : 0xBF;
      if (next >= count || bytes[next] < least || bytes[next] > most) {
        wellFormed = false;
        break;
      }
      c = (c << 6) | (bytes[next++] & 0x3F);
    }
    if (wellFormed) characters.push_back(c);
    i = next;
  }
  return characters;
}

std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  } else if (c < 0x10000) {
    out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
  } else {
    out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return out;
}

// Decodes every byte; a byte the decoder gives back is read again. When `spans` is given, it
// receives the bytes of each character.
std::vector<char32_t> decodeAll(TerminalEncoding& encoding, const uint8_t* bytes, size_t count,
                                const Codeset& codeset, std::vector<std::string>* spans) {
  std::vector<char32_t> characters;
  size_t start = 0;  // the first byte of the character being read
  for (size_t i = 0; i < count; ++i) {
    const TerminalEncoding::Decoded decoded = encoding.decodeByte(bytes[i]);
    if (codeset.singleByte && fullyChecked(codeset)) {
      require(decoded.status != Status::Incomplete && !decoded.byteUnused);
    }
    switch (decoded.status) {
      case Status::Incomplete: require(encoding.decoding() || !codeset.utf8); break;
      case Status::Character:
        require(!encoding.decoding());
        require(isScalar(decoded.character));
        characters.push_back(decoded.character);
        if (spans != nullptr) {
          spans->emplace_back(reinterpret_cast<const char*>(bytes + start), i + 1 - start);
        }
        start = i + 1;
        break;
      case Status::Invalid:
        require(!encoding.decoding());
        if (decoded.byteUnused) {
          require(i > start);  // the byte ended a character begun before it
          start = i--;
        } else {
          start = i + 1;
        }
        break;
    }
  }
  encoding.resetDecoder();
  return characters;
}

void checkDecoding(size_t index, const uint8_t* bytes, size_t count) {
  const Codeset& codeset = kCodesets[index];
  std::vector<std::string> spans;
  const std::vector<char32_t> characters =
      decodeAll(encodingFor(index, 0), bytes, count, codeset, &spans);
  if (!fullyChecked(codeset)) return;

  std::vector<char32_t> asciiSent, asciiDecoded;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] < 0x80) asciiSent.push_back(bytes[i]);
  }
  for (const char32_t c : characters) {
    if (c < 0x80) asciiDecoded.push_back(c);
  }
  require(asciiDecoded == asciiSent);

  if (codeset.utf8) require(characters == strictUtf8(bytes, count));
  if (codeset.utf8 || codeset.singleByte) {
    TerminalEncoding& encoder = encodingFor(index, 1);
    for (size_t k = 0; k < characters.size(); ++k) {
      if (isControl(characters[k])) continue;  // shown as "?", never sent
      std::string sent;
      appendEncoded(encoder, characters[k], sent);
      require(sent == spans[k]);
    }
  }
}

void checkEncoding(size_t index, const uint8_t* bytes, size_t count) {
  const Codeset& codeset = kCodesets[index];
  TerminalEncoding& encoding = encodingFor(index, 0);
  TerminalEncoding& checker = encodingFor(index, 1);
  for (size_t i = 0; i + 3 <= count; i += 3) {
    const char32_t c = bytes[i] | (char32_t{bytes[i + 1]} << 8) | (char32_t{bytes[i + 2]} << 16);
    std::string sent;
    appendEncoded(encoding, c, sent);
    for (const char byte : sent) {
      const auto b = static_cast<uint8_t>(byte);
      require((b >= 0x20 && b != 0x7F) || !fullyChecked(codeset));
    }
    if (isControl(c) || !isScalar(c)) {
      require(sent == "?");
    } else if (c < 0x80) {
      require(sent == std::string(1, static_cast<char>(c)));
    } else if (codeset.utf8) {
      require(sent == utf8Of(c));
    } else if (sent != "?" && fullyChecked(codeset)) {
      // One character comes back: in a single-byte encoding the same one; a multibyte table
      // may send a near neighbour (EUC-JP sends the yen sign as the byte of JIS-Roman's yen, 0x5C).
      const auto* sentBytes = reinterpret_cast<const uint8_t*>(sent.data());
      const std::vector<char32_t> back =
          decodeAll(checker, sentBytes, sent.size(), codeset, nullptr);
      require(back.size() == 1);
      if (codeset.singleByte) require(back[0] == c);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t index = data[0] % std::size(kCodesets);
  checkDecoding(index, data + 1, size - 1);
  checkEncoding(index, data + 1, size - 1);
  return 0;
}
