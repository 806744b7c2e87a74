// e^a and sin(a) of the software extended type: at the run's arguments exactly what the x86-64
// Linux program computes with the GNU C library's expl and sinl (recorded below; there taken from
// them again), and within 1 ulp of them over a table of arguments (x86-64 Linux only: other
// libraries' sinl is the fsin instruction, whose reduction by π is not exact).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "soft_extended/operands.h"
#include "tabulation/soft_extended.h"

namespace {

std::string hex(SoftExtended value) {
  std::ostringstream text;
  text << std::hex << value.signAndExponent() << ':' << value.significand();
  return text.str();
}

// The GNU C library's expl and sinl on x86-64: the reference of the run's e^z and sine.
#if defined(__x86_64__) && defined(__GLIBC__)
#define TABULATE_GLIBC_X87 1
#else
#define TABULATE_GLIBC_X87 0
#endif

#if TABULATE_GLIBC_X87
SoftExtended fromLongDouble(long double value) {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  std::memcpy(&significand, &value, sizeof significand);
  std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, sizeof signAndExponent);
  return SoftExtended::fromBits(signAndExponent, significand);
}

long double toLongDouble(SoftExtended value) {
  long double result = 0;
  const auto bytes = value.encoding();
  std::memcpy(&result, bytes.data(), bytes.size());
  return result;
}
#endif

// The run's t = (y + x) + z for its three x, as the software type forms it.
SoftExtended runArgument(double x) {
  SoftExtended::Flags flags;
  const SoftExtended sum =
      add(SoftExtended::fromDouble(2.8, flags), SoftExtended::fromDouble(x, flags), flags);
  return add(sum, SoftExtended::fromInt16(1), flags);
}

struct Known {
  const char* what;
  bool sine;  // else e^a
  SoftExtended argument;
  SoftExtended x87;  // what expl or sinl gives for it on x86-64
};

const Known kRunValues[] = {
    {"e^1", false, SoftExtended::fromInt16(1), SoftExtended::fromBits(0x4000, 0xADF85458A2BB4A9Bu)},
    {"e^0", false, SoftExtended::fromInt16(0), SoftExtended::fromBits(0x3FFF, 0x8000000000000000u)},
    {"e^710", false, SoftExtended::fromInt16(710),
     SoftExtended::fromBits(0x43FF, 0x9F10D232283FCA50u)},
    {"sin t, x = 5.1", true, runArgument(5.1), SoftExtended::fromBits(0x3FFE, 0x8042E72119BC3A58u)},
    {"sin t, x = 7.6", true, runArgument(5.1 + 2.5),
     SoftExtended::fromBits(0xBFFE, 0xEB591D40027A675Eu)},
    {"sin t, x = 10.1", true, runArgument(5.1 + 2.5 + 2.5),
     SoftExtended::fromBits(0x3FFE, 0xF8D57BCDF545BB5Bu)},
};

TEST(SoftFunctions, RunArgumentsGiveTheX87ProgramsValues) {
  for (const Known& known : kRunValues) {
    SoftExtended::Flags flags;
    const SoftExtended value =
        known.sine ? sine(known.argument, flags) : exponential(known.argument, flags);
    EXPECT_EQ(hex(value), hex(known.x87)) << known.what;
    EXPECT_FALSE(flags.trapping()) << known.what;
#if TABULATE_GLIBC_X87
    const long double argument = toLongDouble(known.argument);
    EXPECT_EQ(hex(fromLongDouble(known.sine ? sinl(argument) : expl(argument))), hex(known.x87))
        << known.what << ": the recorded value is not the library's";
#endif
  }
}

TEST(SoftFunctions, ConditionsAtTheEdges) {
  struct Case {
    const char* what;
    bool sine;
    SoftExtended argument;
    SoftExtended expected;
    std::uint16_t status;  // IE, DE, ZE, OE, UE, PE as in the x87 status word
  };
  const SoftExtended infinity = SoftExtended::fromBits(0x7FFF, 0x8000000000000000u);
  const SoftExtended one = SoftExtended::fromInt16(1);
  const Case cases[] = {
      {"e^11357 overflows", false, SoftExtended::fromInt16(11357), infinity, 0x28},
      {"e^32767 overflows", false, SoftExtended::fromInt16(32767), infinity, 0x28},
      {"e^−32768 underflows to +0", false, SoftExtended::fromInt16(-32768), SoftExtended(), 0x30},
      {"e^+∞", false, infinity, infinity, 0},
      {"e^−∞", false, infinity.negated(), SoftExtended(), 0},
      {"e^tiny is 1", false, SoftExtended::fromBits(0x3FFF - 120, 0x8000000000000000u), one, 0x20},
      {"e^NaN", false, SoftExtended::defaultNan(), SoftExtended::defaultNan(), 0},
      {"sin +∞ is invalid", true, infinity, SoftExtended::defaultNan(), 0x01},
      {"sin −0", true, SoftExtended().negated(), SoftExtended().negated(), 0},
      {"sin of a signalling NaN", true, SoftExtended::fromBits(0x7FFF, 0x8000000000000001u),
       SoftExtended::fromBits(0x7FFF, 0xC000000000000001u), 0x01},
      {"sin of a tiny value is itself", true, SoftExtended::fromBits(0x0100, 0xC000000000000000u),
       SoftExtended::fromBits(0x0100, 0xC000000000000000u), 0x20},
  };
  for (const Case& c : cases) {
    SoftExtended::Flags flags;
    const SoftExtended value = c.sine ? sine(c.argument, flags) : exponential(c.argument, flags);
    EXPECT_EQ(hex(value), hex(c.expected)) << c.what;
    EXPECT_EQ(SoftOperands::statusBits(flags), c.status) << c.what;
  }
}

#if TABULATE_GLIBC_X87
// The distance in ulps between the software result and the library's, over seeded arguments of
// every size the function has results for; also how many are identical.
struct Agreement {
  int cases = 0;
  int identical = 0;
  int beyondOneUlp = 0;
  std::string first;
};

template <typename Soft, typename Library>
Agreement compare(Soft soft, Library library, SoftExtended (*argument)(SoftOperands::Random&),
                  int count) {
  SoftOperands::Random random(0xF00D);
  Agreement agreement;
  for (int i = 0; i < count; ++i) {
    const SoftExtended a = argument(random);
    SoftExtended::Flags flags;
    const SoftExtended mine = soft(a, flags);
    const SoftExtended theirs = fromLongDouble(library(toLongDouble(a)));
    ++agreement.cases;
    if (mine == theirs) {
      ++agreement.identical;
      continue;
    }
    const auto distance = SoftOperands::orderKey(mine) - SoftOperands::orderKey(theirs);
    if (distance > 1 || distance < -1 || theirs.isNan() || mine.isNan()) {
      if (++agreement.beyondOneUlp <= 8) {
        agreement.first += hex(a) + ": " + hex(mine) + " against " + hex(theirs) + "\n";
      }
    }
  }
  return agreement;
}

SoftExtended exponentialArgument(SoftOperands::Random& random) {
  const std::uint16_t sign = random.below(2) != 0 ? 0x8000 : 0;
  const std::uint64_t significand = 0x8000000000000000u | SoftOperands::fraction(random);
  switch (random.below(4)) {
    case 0:  // about the overflow and underflow thresholds (e^±11356, e^−11400)
      return SoftExtended::fromBits(static_cast<std::uint16_t>(sign | (16383 + 13)), significand);
    case 1:  // tiny
      return SoftExtended::fromBits(
          static_cast<std::uint16_t>(sign | random.between(16383 - 90, 16383)), significand);
    default:
      return SoftExtended::fromBits(
          static_cast<std::uint16_t>(sign | random.between(16383, 16383 + 13)), significand);
  }
}

SoftExtended sineArgument(SoftOperands::Random& random) {
  const std::uint16_t sign = random.below(2) != 0 ? 0x8000 : 0;
  const std::uint64_t significand = 0x8000000000000000u | SoftOperands::fraction(random);
  switch (random.below(4)) {
    case 0: {  // near a multiple of π/2
      SoftExtended::Flags flags;
      const SoftExtended k =
          SoftExtended::fromInt16(static_cast<std::int16_t>(random.between(1, 30000)));
      const SoftExtended halfPi = SoftExtended::fromBits(0x3FFF, 0xC90FDAA22168C235u);
      const SoftExtended near = multiply(k, halfPi, flags);
      return SoftExtended::fromBits(near.signAndExponent() | sign,
                                    near.significand() + random.between(-3, 3));
    }
    case 1:  // huge
      return SoftExtended::fromBits(
          static_cast<std::uint16_t>(sign | random.between(16383 + 64, 0x7FFE)), significand);
    default:
      return SoftExtended::fromBits(
          static_cast<std::uint16_t>(sign | random.between(16383 - 80, 16383 + 64)), significand);
  }
}

TEST(SoftFunctions, ExponentialIsWithinOneUlpOfExpl) {
  const Agreement agreement = compare(
      exponential, [](long double a) { return expl(a); }, exponentialArgument, 100'000);
  EXPECT_EQ(agreement.beyondOneUlp, 0) << agreement.first;
  EXPECT_GT(agreement.identical, agreement.cases * 9 / 10)
      << agreement.identical << " of " << agreement.cases << " identical";
}

TEST(SoftFunctions, SineIsWithinOneUlpOfSinl) {
  const Agreement agreement = compare(
      sine, [](long double a) { return sinl(a); }, sineArgument, 100'000);
  EXPECT_EQ(agreement.beyondOneUlp, 0) << agreement.first;
  EXPECT_GT(agreement.identical, agreement.cases * 9 / 10)
      << agreement.identical << " of " << agreement.cases << " identical";
}
#endif

}  // namespace
