#pragma once

// Test values given by their x87 80-bit encoding.

#include <cstdint>
#include <cstring>

// A long double with the given sign-and-exponent field and significand, whatever they encode.
inline long double extendedFromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, sizeof significand);
  std::memcpy(bytes + sizeof significand, &signAndExponent, sizeof signAndExponent);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
