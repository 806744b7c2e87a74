#include "format/value_formatter.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include "platform/x87_environment.h"
#endif

#include "value_formatter/x87_value.h"

namespace {

std::string zeros(int count) {
  return std::string(count, '0');
}
std::string blanks(int count) {
  return std::string(count, ' ');
}

struct FixedCase {
  const char* what;
  X87Value value;
  RealKind kind;
  int decimals;
  int width;
  std::string text;
};

constexpr RealKind kSingle = RealKind::Single;
constexpr RealKind kDouble = RealKind::Double;
constexpr RealKind kExtended = RealKind::Extended;

// The run's x: x1 = 5.1 stored in a double, then h = 2.5 added in double twice.
const double kRowX1 = 5.1;
const double kRowX2 = kRowX1 + 2.5;
const double kRowX3 = kRowX2 + 2.5;

// The format's special values and extremes, and decimal values rounded once to its 64 bits, as
// the compiler rounds 5.1L, 0.1L and 2.8L for it: given by their fields on every processor (a
// test below checks them where long double is the x87 format).
const X87Value kQuietNan = X87Value::fromBits(0x7FFF, 0xC000000000000000);
const X87Value kInfinity = X87Value::fromBits(0x7FFF, 0x8000000000000000);
const X87Value kSmallestDenormal = X87Value::fromBits(0x0000, 1);
const X87Value kLargestExtended = X87Value::fromBits(0x7FFE, 0xFFFFFFFFFFFFFFFF);
const X87Value kFivePointOne = X87Value::fromBits(0x4001, 0xA333333333333333);
const X87Value kOneTenth = X87Value::fromBits(0x3FFB, 0xCCCCCCCCCCCCCCCD);
const X87Value kTwoPointEight = X87Value::fromBits(0x4000, 0xB333333333333333);
const double kSmallestDoubleDenormal = std::numeric_limits<double>::denorm_min();
const double kLargestDouble = std::numeric_limits<double>::max();

const std::vector<FixedCase> kFixedCases = {
    // The run's items.
    {"y = 2.8", 2.8, kDouble, 1, 0, "2.8"},
    {"x1 = 5.1", kFivePointOne, kExtended, 1, 0, "5.1"},
    {"xk = 10.5", 10.5f, kSingle, 1, 0, "10.5"},
    {"h = 2.5", 2.5f, kSingle, 1, 0, "2.5"},
    {"x, row 1", kRowX1, kDouble, 1, 0, "5.1"},
    {"x, row 2", kRowX2, kDouble, 1, 0, "7.6"},
    {"x, row 3", kRowX3, kDouble, 1, 0, "10.1"},
    {"u, row 1", -0x1.af9842bdb5a37p+0, kDouble, 3, 0, "-1.686"},
    {"u, row 2", -0x1.c29d7ec23c899p+2, kDouble, 3, 0, "-7.041"},
    {"u, row 3", -0x1.b26539a8e6b03p+1, kDouble, 3, 0, "-3.394"},

    // A sign without digits.
    {"-0.0004", -0.0004, kDouble, 3, 0, "-0.000"},
    {"negative zero", -0.0, kDouble, 3, 0, "-0.000"},
    {"zero", 0.0, kDouble, 3, 0, "0.000"},
    {"zero, no decimals", 0.0, kDouble, 0, 0, "0"},
    {"negative zero, no decimals", -0.0, kDouble, 0, 0, "-0"},
    {"-0.04 to the units", -0.04, kDouble, 0, 0, "-0"},
    {"-0.04 to tenths", -0.04, kDouble, 1, 0, "-0.0"},

    // A half at the requested place rounds away from zero.
    {"0.125", 0.125, kDouble, 2, 0, "0.13"},
    {"-1.25", -1.25, kDouble, 1, 0, "-1.3"},
    {"2.5 to the units", 2.5, kDouble, 0, 0, "3"},
    {"-2.5 to the units", -2.5, kDouble, 0, 0, "-3"},
    {"0.5 to the units", 0.5, kDouble, 0, 0, "1"},
    {"0.05 to tenths", 0.05, kDouble, 1, 0, "0.1"},
    {"0.4 to the units", 0.4, kDouble, 0, 0, "0"},
    {"0.04 to tenths", 0.04, kDouble, 1, 0, "0.0"},
    {"1234.5678 to the units", 1234.5678, kDouble, 0, 0, "1235"},
    {"1234.5678 to tenths", 1234.5678, kDouble, 1, 0, "1234.6"},

    // The budget decides before the places do.
    {"0.1235", 0.1235, kDouble, 3, 0, "0.124"},
    {"1e30", 1e30, kDouble, 3, 0, "1000000000000000000000000000000.000"},
    {"1e23, Double", 1e23, kDouble, 0, 0, "99999999999999992000000"},
    {"1e23, Single", 1e23, kSingle, 0, 0, "100000000000000000000000"},
    {"1.23456789012345, Single", 1.23456789012345, kSingle, 12, 0, "1.234567890000"},
    {"1.23456789012345, Double", 1.23456789012345, kDouble, 12, 0, "1.234567890123"},
    {"0.1L, Extended, 20 places", kOneTenth, kExtended, 20, 0, "0.10000000000000000000"},
    {"0.1L, Extended, 21 places", kOneTenth, kExtended, 21, 0, "0.100000000000000000001"},
    {"0.1L, Double, 21 places", kOneTenth, kDouble, 21, 0, "0.100000000000000000000"},
    {"123456789012345675, Double", 123456789012345675.0L, kDouble, 0, 0, "123456789012345680"},
    {"123456789012345675, Extended", 123456789012345675.0L, kExtended, 0, 0, "123456789012345675"},

    // An exact half past the budget goes to the even digit; anything above it goes up.
    {"12345678905, Single", 12345678905.0, kSingle, 0, 0, "12345678900"},
    {"12345678915, Single", 12345678915.0, kSingle, 0, 0, "12345678920"},
    {"12345678905.5, Single", 12345678905.5, kSingle, 0, 0, "12345678910"},
    {"2^-15, Single", 0x1p-15, kSingle, 15, 0, "0.000030517578120"},
    {"2^-15, Double", 0x1p-15, kDouble, 15, 0, "0.000030517578125"},
    {"3 * 2^-15, Single", 0x3p-15, kSingle, 15, 0, "0.000091552734380"},

    // A dropped 4 that counts as 5: 4, then nines, then a last pair starting with 8 or 9.
    {"0.295", 0.295, kDouble, 2, 0, "0.30"},
    {"0.145", 0.145, kDouble, 2, 0, "0.15"},
    {"0.4998, Single (S = 4998)", 0.4998, kSingle, 0, 0, "1"},
    {"0.4999, Single (S = 4999)", 0.4999, kSingle, 0, 0, "1"},
    {"0.4988, Single (S = 4988)", 0.4988, kSingle, 0, 0, "1"},
    {"0.49989 (S = 49989)", 0.49989, kDouble, 0, 0, "1"},
    {"0.4999999989, Single (S = 4999999989)", 0.4999999989, kSingle, 0, 0, "1"},
    {"0.4978, Single: the pair starts with 7", 0.4978, kSingle, 0, 0, "0"},
    {"0.4898, Single: an 8 before the pair", 0.4898, kSingle, 0, 0, "0"},
    {"0.498, Single: only two digits follow", 0.498, kSingle, 0, 0, "0"},
    {"0.4998, Double: S = 49980000000000002", 0.4998, kDouble, 0, 0, "0"},
    {"0.4999999989, Double", 0.4999999989, kDouble, 0, 0, "0"},

    // Carries lengthen the integer part.
    {"9.9999", 9.9999, kDouble, 2, 0, "10.00"},
    {"0.96", 0.96, kDouble, 1, 0, "1.0"},
    {"0.96 to the units", 0.96, kDouble, 0, 0, "1"},
    {"0.06 to tenths", 0.06, kDouble, 1, 0, "0.1"},
    {"999.96", 999.96, kDouble, 1, 0, "1000.0"},
    {"99999.5 to the units", 99999.5, kDouble, 0, 0, "100000"},
    {"0.99999999999, Single", 0.99999999999, kSingle, 3, 0, "1.000"},

    // Width.
    {"2.8 in width 6", 2.8, kDouble, 1, 6, "   2.8"},
    {"2.8 in width 4", 2.8, kDouble, 1, 4, " 2.8"},
    {"2.8 in width 3", 2.8, kDouble, 1, 3, "2.8"},
    {"2.8 in width 2", 2.8, kDouble, 1, 2, "2.8"},
    {"negative zero in width 7", -0.0, kDouble, 3, 7, " -0.000"},

    // Special values and encodings that are no number.
    {"NaN", kQuietNan, kDouble, 3, 0, "Nan"},
    {"negative NaN", X87Value::fromBits(0xFFFF, 0xC000000000000000), kDouble, 3, 0, "Nan"},
    {"signalling NaN", X87Value::fromBits(0x7FFF, 0x8000000000000001), kDouble, 3, 0, "Nan"},
    {"NaN in width 5", kQuietNan, kDouble, 3, 5, "  Nan"},
    {"+infinity", kInfinity, kDouble, 3, 0, "+Inf"},
    {"-infinity", kInfinity.negated(), kSingle, 1, 0, "-Inf"},
    {"+infinity in width 6", kInfinity, kDouble, 3, 6, "  +Inf"},
    {"pseudo-infinity", X87Value::fromBits(0x7FFF, 0), kDouble, 3, 0, "Nan"},
    {"pseudo-NaN", X87Value::fromBits(0x7FFF, 0x4000000000000001), kDouble, 3, 0, "Nan"},
    {"unnormal 1.0", X87Value::fromBits(0x3FFF, 0x4000000000000000), kDouble, 3, 0, "Nan"},
    {"negative unnormal zero", X87Value::fromBits(0xC000, 0), kDouble, 3, 0, "Nan"},

    // Denormals and the smallest values.
    {"smallest denormal", kSmallestDenormal, kExtended, 3, 0, "0.000"},
    {"smallest denormal, 216 places", kSmallestDenormal, kExtended, 216, 0, "0." + zeros(216)},
    {"negative smallest denormal", kSmallestDenormal.negated(), kExtended, 3, 0, "-0.000"},
    {"pseudo-denormal", X87Value::fromBits(0x0000, 0x8000000000000000), kExtended, 2, 0, "0.00"},
    {"negative pseudo-denormal", X87Value::fromBits(0x8000, 0x8000000000000001), kExtended, 2, 0,
     "-0.00"},
    {"smallest double denormal", kSmallestDoubleDenormal, kDouble, 3, 0, "0.000"},
    {"smallest double denormal, 216 places", kSmallestDoubleDenormal, kDouble, 216, 0,
     "0." + zeros(216)},
    {"negative smallest double denormal", -kSmallestDoubleDenormal, kDouble, 5, 0, "-0.00000"},
    {"2^-700, 216 places", 0x1p-700, kDouble, 216, 0, "0." + zeros(210) + "190109"},
    {"1e-35, Extended, 56 places", 1e-35, kExtended, 56, 0,
     "0." + zeros(34) + "100000000000000000786" + "0"},

    // The largest values: digits past the budget print as 0.
    {"largest double", kLargestDouble, kDouble, 0, 0, "17976931348623157" + zeros(292)},
    {"largest double, Extended", kLargestDouble, kExtended, 0, 0,
     "179769313486231570815" + zeros(288)},
    {"largest double, Single", kLargestDouble, kSingle, 0, 0, "1797693135" + zeros(299)},
    {"negative largest double, 2 places", -kLargestDouble, kDouble, 2, 0,
     "-17976931348623157" + zeros(292) + ".00"},
    {"largest double in width 10", kLargestDouble, kDouble, 0, 10,
     "17976931348623157" + zeros(292)},
    {"largest extended", kLargestExtended, kExtended, 0, 0, "118973149535723176502" + zeros(4912)},
    {"largest extended, Double", kLargestExtended, kDouble, 0, 0,
     "11897314953572318" + zeros(4916)},

    // Where 128-bit arithmetic ends and the Bignum takes over.
    {"2^127", 0x1p127L, kExtended, 0, 0, "170141183460469231732" + zeros(18)},
    {"2^128 - 2^64", 0x1.fffffffffffffffep127L, kExtended, 0, 0,
     "340282366920938463445" + zeros(18)},
    {"2^128", 0x1p128L, kExtended, 0, 0, "340282366920938463463" + zeros(18)},
    {"2^129", 0x1p129L, kExtended, 0, 0, "680564733841876926927" + zeros(18)},

    // Out-of-range requests: decimals clamp to 0 … 216, widths to 0 … 255.
    {"negative decimals", 2.8, kDouble, -1, 0, "3"},
    {"INT_MIN decimals", 2.8, kDouble, INT_MIN, 0, "3"},
    {"217 decimals", 1.5, kDouble, 217, 0, "1.5" + zeros(215)},
    {"INT_MAX decimals", 1.5, kDouble, INT_MAX, 0, "1.5" + zeros(215)},
    {"negative width", 2.8, kDouble, 1, -5, "2.8"},
    {"INT_MIN width", 2.8, kDouble, 1, INT_MIN, "2.8"},
    {"width 255", 2.8, kDouble, 1, 255, blanks(252) + "2.8"},
    {"INT_MAX width", 2.8, kDouble, 1, INT_MAX, blanks(252) + "2.8"},
    {"NaN in INT_MAX width", kQuietNan, kDouble, 1, INT_MAX, blanks(252) + "Nan"},
};

// Each value as the program hands it over here: a long double where that is the x87 format,
// else its fields.
TEST(FormatFixed, GivesTheTextOfEveryCase) {
  for (const FixedCase& c : kFixedCases) {
    EXPECT_EQ(ValueFormatter::formatFixed(c.value.argument(), c.kind, c.decimals, c.width), c.text)
        << c.what;
  }
}

#if TABULATE_X87_LONG_DOUBLE
TEST(FormatFixed, TablesDecimalValuesAreTheCompilersLongDoubles) {
  EXPECT_TRUE(kFivePointOne == X87Value(5.1L));
  EXPECT_TRUE(kOneTenth == X87Value(0.1L));
  EXPECT_TRUE(kTwoPointEight == X87Value(2.8L));
  EXPECT_TRUE(kQuietNan == X87Value(std::numeric_limits<long double>::quiet_NaN()));
  EXPECT_TRUE(kInfinity == X87Value(std::numeric_limits<long double>::infinity()));
  EXPECT_TRUE(kLargestExtended == X87Value(std::numeric_limits<long double>::max()));
}
#endif

// Every case of the table again, the value given by its fields, as another processor's software
// extended type hands them over: the same text, from both the string and the write form.
TEST(FormatFixed, GivesTheSameTextFromTheFields) {
  for (const FixedCase& c : kFixedCases) {
    const ValueFormatter::ExtendedFields fields = c.value.fields();
    EXPECT_EQ(ValueFormatter::formatFixed(fields, c.kind, c.decimals, c.width), c.text) << c.what;
    char text[ValueFormatter::kMaxFixedLength];
    char* end = ValueFormatter::writeFixed(text, fields, c.kind, c.decimals, c.width);
    EXPECT_EQ(std::string(text, end), c.text) << c.what;
  }
}

// Only the low 15 bits of the exponent count; the sign is the flag alone.
TEST(FormatFixed, ReadsOnlyTheFieldsBits) {
  struct Case {
    ValueFormatter::ExtendedFields fields;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{false, 0xBFFF, 0x8000000000000000}, "1.00"}, {{true, 0xBFFF, 0x8000000000000000}, "-1.00"},
      {{false, 0xFFFF, 0x8000000000000000}, "+Inf"}, {{true, 0x8000, 0}, "-0.00"},
      {{false, 0x4000, 0xB333333333333000}, "2.80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueFormatter::formatFixed(c.fields, kDouble, 2, 0), c.text)
        << c.fields.exponent << ":" << c.fields.significand;
  }
}

struct IntegerCase {
  long long value;
  int width;
  std::string text;
};

const std::vector<IntegerCase> kIntegerCases = {
    {1, 0, "1"},
    {-32768, 0, "-32768"},
    {0, 0, "0"},
    {-1, 0, "-1"},
    {1000000, 0, "1000000"},
    {LLONG_MAX, 0, "9223372036854775807"},
    {LLONG_MIN, 0, "-9223372036854775808"},
    {42, 5, "   42"},
    {-7, 3, " -7"},
    {123, 2, "123"},
    {123, -3, "123"},
    {123, INT_MAX, blanks(252) + "123"},
    {LLONG_MIN, 21, " -9223372036854775808"},
};

TEST(FormatInteger, GivesTheTextOfEveryCase) {
  for (const IntegerCase& c : kIntegerCases) {
    EXPECT_EQ(ValueFormatter::formatInteger(c.value, c.width), c.text)
        << c.value << " in width " << c.width;
  }
}

// Arguments whose floating-point handling would raise invalid operation, division by zero or
// overflow: signalling and quiet NaNs, invalid encodings, infinities, extremes.
std::vector<X87Value> hazardousArguments() {
  return {X87Value::fromBits(0x7FFF, 0x8000000000000001),  // signalling NaN
          X87Value::fromBits(0xFFFF, 0xA000000000000000),  // negative signalling NaN
          kQuietNan,
          X87Value::fromBits(0x7FFF, 0),                   // pseudo-infinity
          X87Value::fromBits(0x3FFF, 0x4000000000000000),  // unnormal
          X87Value::fromBits(0x0000, 0x8000000000000000),  // pseudo-denormal
          kInfinity,
          kInfinity.negated(),
          kSmallestDenormal,
          kLargestExtended,
          kLargestExtended.negated(),
          X87Value::fromBits(0x8000, 0),  // -0.0L
          kTwoPointEight};
}

std::vector<std::string> formatAll(const std::vector<X87Value>& values) {
  std::vector<std::string> texts;
  for (const X87Value& value : values) {
    for (RealKind kind : {kSingle, kDouble, kExtended}) {
      texts.push_back(ValueFormatter::formatFixed(value.argument(), kind, 3, 0));
    }
  }
  return texts;
}

TEST(FormatFixed, RaisesNoFloatingPointException) {
  const std::vector<X87Value> values = hazardousArguments();
  std::feclearexcept(FE_ALL_EXCEPT);
  const std::vector<std::string> texts = formatAll(values);
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(texts.front(), "Nan");
}

#if defined(__x86_64__)  // elsewhere the processor's unit traps nothing
// The program's own environment: invalid operation, division by zero and overflow unmasked on
// both the x87 and the SSE unit. Any such operation on an argument ends this test with SIGFPE.
TEST(FormatFixed, RunsWithTheProgramsTrapsUnmasked) {
  const std::vector<X87Value> values = hazardousArguments();
  X87::resetEnvironment();
  const std::vector<std::string> texts = formatAll(values);
  std::fesetenv(FE_DFL_ENV);
  ASSERT_EQ(texts.size(), values.size() * 3);
  EXPECT_EQ(texts[0], "Nan");
  EXPECT_EQ(texts[6 * 3], "+Inf");
  EXPECT_EQ(texts[12 * 3 + 1], "2.800");
}
#endif

}  // namespace
