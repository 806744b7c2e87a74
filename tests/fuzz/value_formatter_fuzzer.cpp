// formatFixed against the reference formatter (tests/value_formatter/reference_format.h) for
// any 80-bit encoding, precision class, number of decimals and width. Besides the sanitizers'
// checks, the text must equal the reference's and stay within the room the formatter asks for.
//
// Input, 14 bytes, little-endian, missing bytes read as 0:
// - bytes 0-7: the significand; bytes 8-9: the sign and the exponent field;
// - byte 10: the kind (modulo 3: Single, Double, Extended);
// - byte 11: the decimals, less 16 (-16 … 239: below 0 and above 216 are clamped);
// - bytes 12-13: the width, modulo 300, less 20 (-20 … 279: outside 0 … 255 is clamped).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "format/value_formatter.h"
#include "value_formatter/reference_format.h"
#include "value_formatter/x87_value.h"

namespace {

constexpr std::size_t kInputSize = 14;

struct Request {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  RealKind kind;
  int decimals;
  int width;
};

Request readRequest(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[kInputSize] = {};
  std::memcpy(bytes, data, size < kInputSize ? size : kInputSize);
  Request request;
  std::memcpy(&request.significand, bytes, 8);
  std::memcpy(&request.signAndExponent, bytes + 8, 2);
  static constexpr RealKind kKinds[] = {RealKind::Single, RealKind::Double, RealKind::Extended};
  request.kind = kKinds[bytes[10] % 3];
  request.decimals = bytes[11] - 16;
  std::uint16_t width;
  std::memcpy(&width, bytes + 12, 2);
  request.width = width % 300 - 20;
  return request;
}

[[noreturn]] void report(const Request& r, const std::string& expected, const std::string& got) {
  std::fprintf(stderr, "%04x:%016llx kind %d, %d decimals, width %d\nexpected %s\n     got %s\n",
               r.signAndExponent, static_cast<unsigned long long>(r.significand),
               static_cast<int>(r.kind), r.decimals, r.width, expected.c_str(), got.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Request r = readRequest(data, size);
  const std::string expected =
      Reference::formatFixed(r.signAndExponent, r.significand, r.kind, r.decimals, r.width);
  // Exactly the room the write form asks for, so that the sanitizer sees a write past it. The
  // string form is this and a copy.
  char buffer[ValueFormatter::kMaxFixedLength];
  const char* end = ValueFormatter::writeFixed(
      buffer, X87Value::fromBits(r.signAndExponent, r.significand).argument(), r.kind, r.decimals,
      r.width);
  const std::string text(buffer, static_cast<std::size_t>(end - buffer));
  if (text != expected) report(r, expected, text);
  return 0;
}
