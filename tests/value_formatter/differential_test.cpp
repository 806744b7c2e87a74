// formatFixed against the reference built on the C library's exact decimal expansions
// (reference_format.h), over seeded samples, so that a failure repeats.

#include "format/value_formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "value_formatter/reference_format.h"
#include "value_formatter/x87_value.h"

namespace {

// The samples' neighbours and quotients are the x87's on every processor: where long double is
// another format they come from the fields and the software extended type.
TEST(X87TestValues, StepToTheFormatsNeighboursAndRoundOnce) {
  struct Case {
    X87Value value;
    X87Value towardZero;
    X87Value awayFromZero;
  };
  const Case cases[] = {
      {X87Value::fromBits(0x3FFF, 0x8000000000000000), X87Value::fromBits(0x3FFE, ~0ull),
       X87Value::fromBits(0x3FFF, 0x8000000000000001)},
      {X87Value::fromBits(0xBFFF, ~0ull), X87Value::fromBits(0xBFFF, ~0ull - 1),
       X87Value::fromBits(0xC000, 0x8000000000000000)},
      {X87Value::fromBits(0x0001, 0x8000000000000000), X87Value::fromBits(0x0000, ~0ull >> 1),
       X87Value::fromBits(0x0001, 0x8000000000000001)},
      {X87Value::fromBits(0x0000, ~0ull >> 1), X87Value::fromBits(0x0000, (~0ull >> 1) - 1),
       X87Value::fromBits(0x0001, 0x8000000000000000)},
      {X87Value::fromBits(0x8000, 1), X87Value::fromBits(0x8000, 0), X87Value::fromBits(0x8000, 2)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.value.nextTowardZero() == c.towardZero) << std::hex << c.value.signAndExponent();
    EXPECT_TRUE(c.value.nextAwayFromZero() == c.awayFromZero)
        << std::hex << c.value.signAndExponent();
    // Every one converts to a long double and back unchanged.
    EXPECT_TRUE(X87Value(c.value.toLongDouble()) == c.value) << std::hex << c.value.significand();
  }
  // 1/10 and -2/3 rounded once to 64 bits, up in the last place.
  EXPECT_TRUE(X87Value::quotient(1, 10) == X87Value::fromBits(0x3FFB, 0xCCCCCCCCCCCCCCCD));
  EXPECT_TRUE(X87Value::quotient(-2, 3) == X87Value::fromBits(0xBFFE, 0xAAAAAAAAAAAAAAAB));
}

#if defined(__GLIBC__)

struct Sample {
  X87Value value;
  RealKind kind;
  int decimals;
};

const char* nameOf(RealKind kind) {
  return kind == RealKind::Single ? "Single" : kind == RealKind::Double ? "Double" : "Extended";
}

// Compares every sample with the reference built on the whole expansion, and the reference the
// fuzzer uses, built on the leading digits only, with that one too. Stops reporting after a
// dozen differences.
void expectSameAsReference(const std::vector<Sample>& samples) {
  int failures = 0;
  for (const Sample& s : samples) {
    const std::string expected = Reference::fixedText(
        s.value.negative(), Reference::exactExpansion(std::fabs(s.value.toLongDouble())), s.kind,
        s.decimals);
    const std::string actual =
        ValueFormatter::formatFixed(s.value.argument(), s.kind, s.decimals, 0);
    const std::string fromLeadingDigits = Reference::formatFixed(
        s.value.signAndExponent(), s.value.significand(), s.kind, s.decimals, 0);
    if (actual == expected && fromLeadingDigits == expected) continue;
    char exact[64];
    std::snprintf(exact, sizeof exact, "%La", s.value.toLongDouble());
    ADD_FAILURE() << exact << " (" << nameOf(s.kind) << ", " << s.decimals
                  << " decimals): expected " << expected << ", got " << actual
                  << "; from the leading digits " << fromLeadingDigits;
    if (++failures == 12) return;
  }
}

class Sampler {
 public:
  explicit Sampler(std::uint64_t seed) : random_(seed) {}

  std::uint64_t bits() { return random_(); }
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  RealKind kind() {
    static constexpr RealKind kKinds[] = {RealKind::Single, RealKind::Double, RealKind::Extended};
    return kKinds[below(3)];
  }
  int decimals() { return below(21); }
  Sample sample(X87Value value) { return {value, kind(), decimals()}; }
  X87Value withRandomSign(X87Value value) { return below(2) ? value.negated() : value; }

 private:
  std::mt19937_64 random_;
};

TEST(FormatFixedAgainstReference, SinglesOfEveryMagnitude) {
  Sampler sampler(1);
  std::vector<Sample> samples;
  for (int i = 0; i < 1500; ++i) {
    // Exponent fields 0 … 254: denormals, normals, no infinities or NaNs.
    const auto field = static_cast<std::uint32_t>(sampler.below(255));
    const auto pattern = (static_cast<std::uint32_t>(sampler.bits()) & 0x807FFFFF) | (field << 23);
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    samples.push_back(sampler.sample(value));
  }
  expectSameAsReference(samples);
}

TEST(FormatFixedAgainstReference, DoublesOfEveryMagnitude) {
  Sampler sampler(2);
  std::vector<Sample> samples;
  for (int i = 0; i < 1500; ++i) {
    const auto field = static_cast<std::uint64_t>(sampler.below(2047));
    const std::uint64_t pattern = (sampler.bits() & 0x800FFFFFFFFFFFFF) | (field << 52);
    double value;
    std::memcpy(&value, &pattern, sizeof value);
    samples.push_back(sampler.sample(value));
  }
  expectSameAsReference(samples);
}

// Any significand with the integer bit, binary exponents within 1100 of zero (10^-331 … 10^331).
TEST(FormatFixedAgainstReference, ExtendedPatternsOfModerateMagnitude) {
  Sampler sampler(3);
  std::vector<Sample> samples;
  for (int i = 0; i < 1000; ++i) {
    const int field = 16383 - 1100 + sampler.below(2201);
    const auto sign = static_cast<std::uint16_t>(sampler.below(2) << 15);
    const std::uint64_t significand = sampler.bits() | 0x8000000000000000;
    samples.push_back(
        sampler.sample(X87Value::fromBits(static_cast<std::uint16_t>(sign | field), significand)));
  }
  expectSameAsReference(samples);
}

// Expansions of thousands of digits cost the library milliseconds each, so only a few of the
// smallest and largest values are compared here.
TEST(FormatFixedAgainstReference, ExtendedPatternsAtTheEndsOfTheRange) {
  Sampler sampler(4);
  std::vector<Sample> samples;
  for (int i = 0; i < 30; ++i) {
    const bool small = sampler.below(2) == 0;
    const int field = small ? sampler.below(40) : 32766 - sampler.below(40);
    // Normals carry the integer bit, denormals do not (pseudo-denormals are left to the table).
    std::uint64_t significand = sampler.bits() >> sampler.below(64);
    significand = field != 0 ? significand | 0x8000000000000000 : significand >> 1;
    if (significand == 0) significand = 1;
    samples.push_back(sampler.sample(X87Value::fromBits(
        static_cast<std::uint16_t>(field | (sampler.below(2) << 15)), significand)));
  }
  expectSameAsReference(samples);
}

// Values Y / 2^t whose expansion Y × 5^t has exactly budget + 1 digits and ends in 5: an exact
// half at the budget, which goes to the even digit.
TEST(FormatFixedAgainstReference, ExactHalvesAtTheBudget) {
  Sampler sampler(5);
  std::vector<Sample> samples;
  for (RealKind kind : {RealKind::Single, RealKind::Double, RealKind::Extended}) {
    const int budget = Reference::budgetOf(kind);
    for (int t = 1; t <= 27; ++t) {
      const long double fiveToTheT = std::pow(5.0L, t);
      const long double low = std::ceil(std::pow(10.0L, budget) / fiveToTheT);
      const long double high = std::pow(10.0L, budget + 1) / fiveToTheT;
      if (low >= 0x1p64L || high - low < 2) continue;
      const long double range = std::fmin(high, 0x1p64L) - low;
      for (int i = 0; i < 12; ++i) {
        const long double offset = std::floor(range * (sampler.bits() >> 11) * 0x1p-53L);
        auto y = static_cast<std::uint64_t>(low + offset) | 1;
        if (static_cast<long double>(y) >= high) y -= 2;
        const X87Value value = std::ldexp(static_cast<long double>(y), -t);
        samples.push_back({sampler.withRandomSign(value), kind, sampler.decimals()});
        // And one unit in the last place to either side: no longer a half.
        samples.push_back({value.nextTowardZero(), kind, sampler.decimals()});
        samples.push_back({value.nextAwayFromZero(), kind, sampler.decimals()});
      }
    }
  }
  expectSameAsReference(samples);
}

// Short dyadic values k / 2^t cut exactly at their last digit 5, and their neighbours.
TEST(FormatFixedAgainstReference, ExactHalvesAtTheRequestedPlace) {
  Sampler sampler(6);
  std::vector<Sample> samples;
  for (int i = 0; i < 800; ++i) {
    const int t = 1 + sampler.below(20);
    const auto k = static_cast<long double>((sampler.bits() >> (40 + sampler.below(24))) | 1);
    const X87Value value = std::ldexp(k, -t);
    samples.push_back({sampler.withRandomSign(value), sampler.kind(), t - 1});
    samples.push_back({value.nextTowardZero(), sampler.kind(), t - 1});
    const double nearestDouble = static_cast<double>(value.toLongDouble());
    samples.push_back({std::nextafter(nearestDouble, 1e300), sampler.kind(), t - 1});
  }
  expectSameAsReference(samples);
}

// Values written like x.xx5 in the source: the double or long double nearest to them, cut just
// before the 5, where the near-five rule and the budget's rounding meet.
TEST(FormatFixedAgainstReference, DecimalLookingValues) {
  Sampler sampler(7);
  std::vector<Sample> samples;
  for (int i = 0; i < 1500; ++i) {
    const int places = 1 + sampler.below(9);
    const auto numerator = static_cast<double>(10 * sampler.below(10000000) + 5);
    const double scale = std::pow(10.0, places);
    const double nearestDouble = numerator / scale;
    const X87Value nearestExtended = X87Value::quotient(numerator, scale);
    samples.push_back({sampler.withRandomSign(nearestDouble), sampler.kind(), places - 1});
    samples.push_back({sampler.withRandomSign(nearestExtended), sampler.kind(), places - 1});
    samples.push_back({nearestDouble, sampler.kind(), sampler.decimals()});
  }
  expectSameAsReference(samples);
}

// Any 80-bit pattern at all, NaNs and the encodings no processor makes included, with widths
// and requests outside the ranges the program uses: what the fuzz target does, on a fixed
// sample.
TEST(FormatFixedAgainstReference, EveryEncodingWidthAndRequest) {
  Sampler sampler(8);
  int failures = 0;
  for (int i = 0; i < 3000 && failures < 12; ++i) {
    const auto signAndExponent = static_cast<std::uint16_t>(sampler.bits());
    std::uint64_t significand = sampler.bits();
    if (sampler.below(4) == 0) significand &= ~std::uint64_t{0} << sampler.below(64);
    const RealKind kind = sampler.kind();
    const int decimals = sampler.below(260) - 20;
    const int width = sampler.below(300) - 20;
    const std::string expected =
        Reference::formatFixed(signAndExponent, significand, kind, decimals, width);
    const std::string actual = ValueFormatter::formatFixed(
        X87Value::fromBits(signAndExponent, significand).argument(), kind, decimals, width);
    if (actual == expected) continue;
    ADD_FAILURE() << std::hex << signAndExponent << ":" << significand << std::dec << " ("
                  << nameOf(kind) << ", " << decimals << " decimals, width " << width
                  << "): expected " << expected << ", got " << actual;
    ++failures;
  }
}

#else

TEST(FormatFixedAgainstReference, NeedsTheGnuCLibrary) {
  GTEST_SKIP() << "the reference expansions come from glibc's exact printf";
}

#endif

}  // namespace
