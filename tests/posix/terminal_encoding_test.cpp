#include "encoding/terminal_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "posix/encoded.h"
#include "posix/system_converter.h"

namespace {

std::string shown(TerminalEncoding& encoding, std::u32string_view characters) {
  std::string out;
  for (const char32_t c : characters) appendEncoded(encoding, c, out);
  return out;
}

// What a run of typed bytes reads as: each character, "�" for bytes that are none, and "…" at
// the end if a character is left unfinished.
std::u32string typed(TerminalEncoding& encoding, std::string_view bytes) {
  std::u32string result;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto decoded = encoding.decodeByte(static_cast<uint8_t>(bytes[i]));
    using Status = TerminalEncoding::Decoded::Status;
    if (decoded.status == Status::Character) result += decoded.character;
    if (decoded.status == Status::Invalid) {
      result += U'�';
      if (decoded.byteUnused) --i;
    }
  }
  if (encoding.decoding()) result += U'…';
  return result;
}

TEST(TerminalEncodingDisplay, Utf8) {
  TerminalEncoding utf8("UTF-8");
  EXPECT_EQ(shown(utf8, U"Дано: x"), "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBE: x");
  EXPECT_EQ(shown(utf8, U"☺♥▼⌂"), "\xE2\x98\xBA\xE2\x99\xA5\xE2\x96\xBC\xE2\x8C\x82");
  EXPECT_EQ(shown(utf8, U"\U0001F600"), "\xF0\x9F\x98\x80");
  // Control characters are never sent.
  EXPECT_EQ(shown(utf8, U"a\u0003\u001B\u007F\u0085b"), "a????b");
}

TEST(TerminalEncodingDisplay, Koi8r) {
  TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER("KOI8-R");
  TerminalEncoding koi8r("KOI8-R");
  EXPECT_EQ(shown(koi8r, U"Дд Ёё"), "\xE4\xC4 \xB3\xA3");
  EXPECT_EQ(shown(koi8r, U"Умин=-7"), "\xF5\xCD\xC9\xCE=-7");
  EXPECT_EQ(shown(koi8r, U"▀"), "\x8B");
  // KOI8-R has no smiley, no bullet, no euro sign.
  EXPECT_EQ(shown(koi8r, U"☺•€"), "???");
}

TEST(TerminalEncodingDisplay, Cp866) {
  TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER("CP866");
  TerminalEncoding cp866("CP866");
  EXPECT_EQ(shown(cp866, U"Дано"), "\x84\xA0\xAD\xAE");
  EXPECT_EQ(shown(cp866, U"─☺"), "\xC4?");
}

TEST(TerminalEncodingDisplay, AsciiShowsEveryOtherCharacterAsQuestionMark) {
  TerminalEncoding ascii("ANSI_X3.4-1968");
  EXPECT_EQ(shown(ascii, U"h = 2.5 Дано"), "h = 2.5 ????");
}

TEST(TerminalEncodingDisplay, UnknownEncodingStillShowsAscii) {
  TerminalEncoding unknown("NO-SUCH-ENCODING");
  EXPECT_EQ(shown(unknown, U"ok Д"), "ok ?");
}

// A codeset's name as part of a test's: its letters and digits.
std::string testNameOf(const char* codeset) {
  std::string name;
  for (const char* c = codeset; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

// Each codeset shows "x Д" and reads the typed bytes "ok" so. An encoding in which ASCII is
// not itself is of no use to a terminal: it is ASCII, and the rest shows as "?".
struct CodesetCase {
  const char* codeset;
  std::string shownText;
};

class TerminalEncodingCodesets : public testing::TestWithParam<CodesetCase> {};

TEST_P(TerminalEncodingCodesets, ShowAndReadAsciiAsItself) {
  TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER(GetParam().codeset);
  TerminalEncoding encoding(GetParam().codeset);
  EXPECT_EQ(shown(encoding, U"x Д"), GetParam().shownText);
  EXPECT_EQ(typed(encoding, "ok"), U"ok");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalEncodingCodesets,
    testing::Values(CodesetCase{"UTF-8", "x \xD0\x94"}, CodesetCase{"KOI8-R", "x \xE4"},
                    CodesetCase{"CP866", "x \x84"}, CodesetCase{"ISO-8859-5", "x \xB4"},
                    CodesetCase{"ANSI_X3.4-1968", "x ?"}, CodesetCase{"NO-SUCH-ENCODING", "x ?"},
                    CodesetCase{"UTF-16", "x ?"}, CodesetCase{"UTF-16LE", "x ?"},
                    CodesetCase{"UTF-16BE", "x ?"}, CodesetCase{"UCS-2", "x ?"},
                    CodesetCase{"UTF-32", "x ?"}, CodesetCase{"UCS-4", "x ?"},
                    CodesetCase{"UTF-7", "x ?"}),
    [](const testing::TestParamInfo<CodesetCase>& info) { return testNameOf(info.param.codeset); });

TEST(TerminalEncodingInput, NoAsciiEncodingReadsOnlyAscii) {
  TerminalEncoding utf16("UTF-16");
  EXPECT_EQ(typed(utf16, "a\xD0\x94\x1b"), U"a��\x1b");
}

TEST(TerminalEncodingInput, Utf8) {
  TerminalEncoding utf8("UTF-8");
  EXPECT_EQ(typed(utf8, "a\xD0\x94\xD1\x8F"), U"aДя");
  EXPECT_EQ(typed(utf8, "\xE2\x82\xAC\xF0\x9F\x98\x80"), U"€\U0001F600");
  EXPECT_EQ(typed(utf8, "\xD0"), U"…");
}

TEST(TerminalEncodingInput, Utf8BrokenSequences) {
  TerminalEncoding utf8("UTF-8");
  // A lead byte cut short by a new character: the new one still counts.
  EXPECT_EQ(typed(utf8,
                  "\xD0"
                  "A"),
            U"�A");
  EXPECT_EQ(typed(utf8, "\xE2\x82\xD0\x94"), U"�Д");
  // Stray continuation bytes, impossible leads, overlong forms, surrogates, beyond U+10FFFF.
  EXPECT_EQ(typed(utf8, "\x80"), U"�");
  EXPECT_EQ(typed(utf8, "\xFF"), U"�");
  EXPECT_EQ(typed(utf8, "\xC0\x80"), U"��");
  EXPECT_EQ(typed(utf8, "\xE0\x80\x80"), U"�");
  EXPECT_EQ(typed(utf8, "\xED\xA0\x80"), U"�");
  EXPECT_EQ(typed(utf8, "\xF4\x90\x80\x80"), U"�");
}

TEST(TerminalEncodingInput, Koi8r) {
  TABULATE_SKIP_WITHOUT_TERMINAL_CONVERTER("KOI8-R");
  TerminalEncoding koi8r("KOI8-R");
  EXPECT_EQ(typed(koi8r, "\xE4\xC4 x"), U"Дд x");
}

TEST(TerminalEncodingInput, ResetDropsAPartCharacter) {
  TerminalEncoding utf8("UTF-8");
  EXPECT_EQ(typed(utf8, "\xD0"), U"…");
  utf8.resetDecoder();
  EXPECT_EQ(typed(utf8, "\x94"), U"�");
}

// The codesets below have no table of their own and go through iconv, whose converters for them
// are loadable modules: a cross compiler's sysroot has none, and there alone the tests skip.

// Typed bytes in encodings that iconv converts. Where a letter may take a combining mark
// (TCVN5712-1, CP1258, CP1255), iconv holds the letter back to see whether a mark follows; a
// key is its character at once all the same, and a mark typed after it is a character of its
// own. Below 0x80 a byte that begins a character is itself: TCVN5712-1 has Ú on 0x01, which
// reads as Ctrl-A, and a control byte within a multibyte character ends it.
struct TypedCase {
  const char* codeset;
  std::string bytes;
  std::u32string characters;
};

class TerminalEncodingTypedThroughIconv : public testing::TestWithParam<TypedCase> {};

TEST_P(TerminalEncodingTypedThroughIconv, ReadsEachKeyAtOnce) {
  TABULATE_SKIP_WITHOUT_SYSTEM_CONVERTER(GetParam().codeset);
  TerminalEncoding encoding(GetParam().codeset);
  EXPECT_EQ(typed(encoding, GetParam().bytes), GetParam().characters);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalEncodingTypedThroughIconv,
    testing::Values(TypedCase{"CP1258", "a", U"a"}, TypedCase{"CP1258", "A.", U"A."},
                    TypedCase{"CP1258", "\xC3", U"Ă"}, TypedCase{"CP1258", "a\xEC", U"a\u0301"},
                    TypedCase{"TCVN5712-1", "a b", U"a b"}, TypedCase{"TCVN5712-1", "\xB8", U"á"},
                    TypedCase{"TCVN5712-1", "\xA8\xB3", U"ă\u0301"},
                    TypedCase{"TCVN5712-1", "\x01\x16\x7F", U"\x01\x16\x7F"},
                    TypedCase{"CP1255", "\xF9 \xE0", U"ש א"},
                    TypedCase{"CP1255", "\xE0\xC8", U"א\u05B8"},
                    TypedCase{"EUC-JP", "\xA4\xA2", U"あ"},
                    TypedCase{"EUC-JP", "\xA4\x1B", U"�\x1B"}, TypedCase{"EUC-JP", "\xA4", U"…"}),
    [](const testing::TestParamInfo<TypedCase>& info) {
      return testNameOf(info.param.codeset) + "_" + std::to_string(info.index);
    });

// What is sent for a character in an encoding that iconv converts must read back as that
// character alone; anything else shows as "?": a control byte (TCVN5712-1's Ú and Ý), or a
// letter iconv sends decomposed, as a base and a combining mark (CP1258's Ạ, CP1255's alef with
// qamats).
struct ShownCase {
  const char* codeset;
  std::u32string characters;
  std::string bytes;
};

class TerminalEncodingShownThroughIconv : public testing::TestWithParam<ShownCase> {};

TEST_P(TerminalEncodingShownThroughIconv, SendsOnlyWhatReadsBack) {
  TABULATE_SKIP_WITHOUT_SYSTEM_CONVERTER(GetParam().codeset);
  TerminalEncoding encoding(GetParam().codeset);
  EXPECT_EQ(shown(encoding, GetParam().characters), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalEncodingShownThroughIconv,
                         testing::Values(ShownCase{"TCVN5712-1", U"Ú Ý", "? ?"},
                                         ShownCase{"TCVN5712-1", U"á\u0301", "\xB8\xB3"},
                                         ShownCase{"CP1258", U"ĂẠ\u0301", "\xC3?\xEC"},
                                         ShownCase{"CP1255", U"שא\uFB2F", "\xF9\xE0?"},
                                         ShownCase{"EUC-JP", U"あД", "\xA4\xA2\xA7\xA5"}),
                         [](const testing::TestParamInfo<ShownCase>& info) {
                           return testNameOf(info.param.codeset) + "_" + std::to_string(info.index);
                         });

// The encoder reads what it sends back by itself: a character partly typed meanwhile stays.
TEST(TerminalEncodingInput, ShowingKeepsACharacterPartlyTyped) {
  TABULATE_SKIP_WITHOUT_SYSTEM_CONVERTER("EUC-JP");
  TerminalEncoding eucJp("EUC-JP");
  EXPECT_EQ(typed(eucJp, "\xA4"), U"…");
  EXPECT_EQ(shown(eucJp, U"い"), "\xA4\xA4");
  EXPECT_EQ(typed(eucJp, "\xA2"), U"あ");
}

// Sets an environment variable for the length of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    hadValue_ = old != nullptr;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (hadValue_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool hadValue_ = false;
};

TEST(LocaleCodeset, ComesFromTheEnvironmentAndLeavesTheProgramsLocale) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  {
    ScopedEnvironment all("LC_ALL", "C.UTF-8");
    EXPECT_EQ(TerminalEncoding::localeCodeset(), "UTF-8");
  }
  {
    // Not installed: the name's codeset is taken at its word.
    ScopedEnvironment all("LC_ALL", "xx_NOWHERE.KOI8-R@euro");
    EXPECT_EQ(TerminalEncoding::localeCodeset(), "KOI8-R");
  }
  {
    // No locale can be in UTF-16, so the name alone gives it.
    ScopedEnvironment all("LC_ALL", "ru_RU.UTF-16");
    EXPECT_EQ(TerminalEncoding::localeCodeset(), "UTF-16");
  }
  {
    ScopedEnvironment all("LC_ALL", "C");
    EXPECT_EQ(TerminalEncoding::localeCodeset(), "ANSI_X3.4-1968");
  }
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace

namespace {

// UTF-8 at the edges of its lengths: the last character of one length and the first of the
// next, shown as those bytes and read back from them; and the same characters spelt one byte
// longer (overlong), which are no characters.
struct Utf8EdgeCase {
  char32_t character;
  std::string bytes;
  std::string overlong;  // empty for one byte
};

void PrintTo(const Utf8EdgeCase& edge, std::ostream* out) {
  *out << "U+" << std::hex << std::uppercase << static_cast<unsigned>(edge.character);
}

class TerminalEncodingUtf8Edges : public testing::TestWithParam<Utf8EdgeCase> {};

TEST_P(TerminalEncodingUtf8Edges, ShowsAndReadsTheCharacterInItsOwnLength) {
  TerminalEncoding utf8("UTF-8");
  const Utf8EdgeCase& edge = GetParam();
  EXPECT_EQ(shown(utf8, std::u32string(1, edge.character)), edge.bytes);
  EXPECT_EQ(typed(utf8, edge.bytes), std::u32string(1, edge.character));
  EXPECT_FALSE(utf8.decoding());
  if (!edge.overlong.empty()) {
    const std::u32string read = typed(utf8, edge.overlong);
    EXPECT_EQ(read.find(edge.character), std::u32string::npos);
    EXPECT_NE(read.find(U'�'), std::u32string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalEncodingUtf8Edges,
    testing::Values(Utf8EdgeCase{U'\u007E', "\x7E", ""},
                    Utf8EdgeCase{U'\u00A0', "\xC2\xA0", "\xE0\x82\xA0"},
                    Utf8EdgeCase{U'\u07FF', "\xDF\xBF", "\xE0\x9F\xBF"},
                    Utf8EdgeCase{U'\u0800', "\xE0\xA0\x80", "\xF0\x80\xA0\x80"},
                    Utf8EdgeCase{U'\uD7FF', "\xED\x9F\xBF", "\xF0\x8D\x9F\xBF"},
                    Utf8EdgeCase{U'\uE000', "\xEE\x80\x80", "\xF0\x8E\x80\x80"},
                    Utf8EdgeCase{U'\uFFFF', "\xEF\xBF\xBF", "\xF0\x8F\xBF\xBF"},
                    Utf8EdgeCase{U'\U00010000', "\xF0\x90\x80\x80", ""},
                    Utf8EdgeCase{U'\U0010FFFF', "\xF4\x8F\xBF\xBF", ""}),
    [](const testing::TestParamInfo<Utf8EdgeCase>& info) {
      char name[16];
      std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(info.param.character));
      return std::string(name);
    });

}  // namespace
