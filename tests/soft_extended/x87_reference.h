#pragma once

// The real x87 unit as the reference of the software extended type: each operation from a
// freshly initialised unit (fninit: precision 64 bits, round to nearest, every exception masked,
// status clear), operands loaded with fld m80 (which converts nothing and raises nothing), the
// result stored with fstp m80 (likewise) or, for the store into a double, fstp m64. The status
// word's six exception bits are what the operation raised.

#if !defined(__x86_64__)
#error "The x87 reference needs an x86-64 processor."
#endif

#include <cstdint>
#include <cstring>

#include "soft_extended/operands.h"
#include "tabulation/soft_extended.h"

namespace X87Reference {

struct Result {
  SoftExtended value;
  std::uint16_t status;  // IE, DE, ZE, OE, UE, PE in bits 0 … 5
};

struct Encoded {
  unsigned char bytes[10];
};

inline Encoded encode(SoftExtended value) {
  Encoded encoded;
  const auto bytes = value.encoding();
  std::memcpy(encoded.bytes, bytes.data(), sizeof encoded.bytes);
  return encoded;
}

inline SoftExtended decode(const Encoded& encoded) {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, encoded.bytes, sizeof significand);
  std::memcpy(&signAndExponent, encoded.bytes + 8, sizeof signAndExponent);
  return SoftExtended::fromBits(signAndExponent, significand);
}

#define TABULATE_X87_CLOBBERS "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

// st = a, st(1) = b; the non-popping form with st as destination computes a op b.
#define TABULATE_X87_BINARY(instruction) \
  asm volatile(                          \
      "fninit\n\t"                       \
      "fldt %[b]\n\t"                    \
      "fldt %[a]\n\t" instruction        \
      " %%st(1), %%st\n\t"               \
      "fstpt %[r]\n\t"                   \
      "fstp %%st(0)\n\t"                 \
      "fnstsw %[s]"                      \
      : [r] "=m"(out), [s] "=m"(status)  \
      : [a] "m"(x), [b] "m"(y)           \
      : TABULATE_X87_CLOBBERS)

inline Result binary(SoftOperands::Binary operation, SoftExtended a, SoftExtended b) {
  const Encoded x = encode(a);
  const Encoded y = encode(b);
  Encoded out;
  std::uint16_t status;
  switch (operation) {
    case SoftOperands::Binary::Add: TABULATE_X87_BINARY("fadd"); break;
    case SoftOperands::Binary::Subtract: TABULATE_X87_BINARY("fsub"); break;
    case SoftOperands::Binary::Multiply: TABULATE_X87_BINARY("fmul"); break;
    case SoftOperands::Binary::Divide: TABULATE_X87_BINARY("fdiv"); break;
  }
  return {decode(out), static_cast<std::uint16_t>(status & 0x3F)};
}

inline Result squareRoot(SoftExtended a) {
  const Encoded x = encode(a);
  Encoded out;
  std::uint16_t status;
  asm volatile("fninit\n\tfldt %[a]\n\tfsqrt\n\tfstpt %[r]\n\tfnstsw %[s]"
               : [r] "=m"(out), [s] "=m"(status)
               : [a] "m"(x)
               : TABULATE_X87_CLOBBERS);
  return {decode(out), static_cast<std::uint16_t>(status & 0x3F)};
}

// The store into a double: the double's bits and the status.
inline std::uint16_t toDouble(SoftExtended a, std::uint64_t& bits) {
  const Encoded x = encode(a);
  std::uint16_t status;
  asm volatile("fninit\n\tfldt %[a]\n\tfstpl %[r]\n\tfnstsw %[s]"
               : [r] "=m"(bits), [s] "=m"(status)
               : [a] "m"(x)
               : TABULATE_X87_CLOBBERS);
  return static_cast<std::uint16_t>(status & 0x3F);
}

inline Result fromDouble(double value) {
  Encoded out;
  std::uint16_t status;
  asm volatile("fninit\n\tfldl %[d]\n\tfstpt %[r]\n\tfnstsw %[s]"
               : [r] "=m"(out), [s] "=m"(status)
               : [d] "m"(value)
               : TABULATE_X87_CLOBBERS);
  return {decode(out), static_cast<std::uint16_t>(status & 0x3F)};
}

inline Result fromInt16(std::int16_t value) {
  Encoded out;
  std::uint16_t status;
  asm volatile("fninit\n\tfilds %[i]\n\tfstpt %[r]\n\tfnstsw %[s]"
               : [r] "=m"(out), [s] "=m"(status)
               : [i] "m"(value)
               : TABULATE_X87_CLOBBERS);
  return {decode(out), static_cast<std::uint16_t>(status & 0x3F)};
}

#undef TABULATE_X87_BINARY

}  // namespace X87Reference
