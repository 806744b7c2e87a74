#include "encoding/single_byte_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "cells/utf8.h"
#include "posix/system_converter.h"

namespace {

// The system's converter between one encoding and UTF-32LE, one character at a time.
class IconvConverter {
 public:
  explicit IconvConverter(const char* codeset)
      : toUnicode_(iconv_open("UTF-32LE", codeset)),
        fromUnicode_(iconv_open(codeset, "UTF-32LE")) {}
  ~IconvConverter() {
    if (known()) {
      iconv_close(toUnicode_);
      iconv_close(fromUnicode_);
    }
  }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  bool known() const { return toUnicode_ != kNone && fromUnicode_ != kNone; }

  // The character of `byte`, or 0 when the system knows none.
  char32_t character(uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    if (!convert(toUnicode_, in, 1, reinterpret_cast<char*>(out), 4)) return 0;
    return out[0] | out[1] << 8 | out[2] << 16 | char32_t{out[3]} << 24;
  }

  // The bytes of `character`, or nothing when the encoding lacks it.
  std::optional<std::string> bytes(char32_t character) {
    char in[4] = {static_cast<char>(character), static_cast<char>(character >> 8),
                  static_cast<char>(character >> 16), static_cast<char>(character >> 24)};
    char out[8];
    size_t made = 0;
    if (!convert(fromUnicode_, in, 4, out, sizeof out, &made)) return std::nullopt;
    return std::string(out, made);
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

  static bool convert(iconv_t converter, char* in, size_t inSize, char* out, size_t outSize,
                      size_t* made = nullptr) {
    size_t inLeft = inSize;
    size_t outLeft = outSize;
    char* outPointer = out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) {
      return false;
    }
    if (made != nullptr) *made = outSize - outLeft;
    return true;
  }

  iconv_t toUnicode_;
  iconv_t fromUnicode_;
};

// Each name the tables answer to, with the system's name for the same encoding.
struct EncodingCase {
  const char* name;
  const char* systemName;
};

class SingleByteEncodings : public testing::TestWithParam<EncodingCase> {};

// Both ways, against the system's converter: every byte reads as the same character (or as
// none), and every character of the Basic Multilingual Plane and beyond it that the system
// encodes gets the same byte, every other one none.
TEST_P(SingleByteEncodings, AgreeWithTheSystemConverters) {
  const SingleBytePage* encoding = SingleByteEncoding::named(GetParam().name);
  ASSERT_NE(encoding, nullptr) << GetParam().name;
  TABULATE_SKIP_WITHOUT_SYSTEM_CONVERTER(GetParam().systemName);
  IconvConverter system(GetParam().systemName);
  ASSERT_TRUE(system.known()) << GetParam().systemName;
  for (int byte = 0; byte <= 0xFF; ++byte) {
    EXPECT_EQ(static_cast<uint32_t>(encoding->character(static_cast<uint8_t>(byte))),
              static_cast<uint32_t>(system.character(static_cast<uint8_t>(byte))))
        << "byte 0x" << std::hex << byte;
  }
  for (char32_t character = 1; character < 0x10400; ++character) {
    if (!Utf8::isScalarValue(character)) continue;
    const std::optional<std::string> bytes = system.bytes(character);
    const int expected = bytes && bytes->size() == 1 ? static_cast<uint8_t>((*bytes)[0]) : -1;
    ASSERT_EQ(encoding->byteOf(character), expected)
        << "U+" << std::hex << static_cast<uint32_t>(character);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codesets, SingleByteEncodings,
    testing::Values(EncodingCase{"ANSI_X3.4-1968", "ANSI_X3.4-1968"},
                    EncodingCase{"KOI8-R", "KOI8-R"}, EncodingCase{"koi8r", "KOI8-R"},
                    EncodingCase{"KOI8-U", "KOI8-U"}, EncodingCase{"ISO-8859-5", "ISO-8859-5"},
                    EncodingCase{"iso88595", "ISO-8859-5"}, EncodingCase{"IBM866", "IBM866"},
                    EncodingCase{"CP866", "CP866"}, EncodingCase{"CP1251", "CP1251"},
                    EncodingCase{"cp1251", "CP1251"}, EncodingCase{"WINDOWS-1251", "CP1251"},
                    EncodingCase{"ISO-8859-1", "ISO-8859-1"}, EncodingCase{"CP1252", "CP1252"},
                    EncodingCase{"IBM437", "IBM437"}),
    [](const testing::TestParamInfo<EncodingCase>& info) {
      std::string name;
      for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

// Encodings that are not single-byte ones, or not ones of ours, are left to iconv.
TEST(SingleByteEncodingNames, OthersAreNotKnown) {
  for (const char* name : {"UTF-8", "UTF-16", "EUC-JP", "GB18030", "ISO-8859-2", "KOI8-RU", "KOI8",
                           "CP12510", "", "ASCII-8"}) {
    EXPECT_EQ(SingleByteEncoding::named(name), nullptr) << name;
  }
}

}  // namespace
