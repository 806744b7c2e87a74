#include "tabulation/soft_extended_format.h"

#include <cstring>

// ADAPTER (see the header): the encoding in the first ten bytes, the rest zero.
std::string formatSoftExtended(SoftExtended value, RealKind kind, int decimals, int width) {
  static_assert(sizeof(long double) >= 10);
  unsigned char bytes[sizeof(long double)] = {};
  const auto encoding = value.encoding();
  std::memcpy(bytes, encoding.data(), encoding.size());
  long double carrier;
  std::memcpy(&carrier, bytes, sizeof carrier);
  return ValueFormatter::formatFixed(carrier, kind, decimals, width);
}
