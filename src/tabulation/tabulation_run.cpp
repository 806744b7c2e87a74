#include "tabulation/tabulation_run.h"

#include <cstdint>

#include "format/value_formatter.h"
#include "tabulation/evaluation.h"
#include "tabulation/standard_io.h"
#include "tabulation/windows1251.h"

// Test builds of the program may give z another value to provoke a fault.
#ifndef TABULATE_GIVEN_Z
#define TABULATE_GIVEN_Z 1
#endif

// Given data. They live in memory like any variable, so that nothing of the arithmetic is
// worked out while the program is built.
double y = 2.8;
int16_t z = TABULATE_GIVEN_Z;

// Named constants, printed in the precision class of their type.
#if defined(__x86_64__)
constexpr long double x1 = 5.1L;  // Extended
#else
// Extended: 5.1 rounded to the x87's 64-bit significand (long double is another format here).
const Evaluation::Real x1 = {SoftExtended::fromBits(0x4001, 0xA333333333333333u)};
#endif
constexpr float xk = 10.5f;  // Single
constexpr float h = 2.5f;    // Single

// Working variables.
double x = 0;
double u = 0;
double Umin = 0;

namespace {

#if defined(__x86_64__)
static_assert(static_cast<double>(x1) == 5.1, "x starts at the double nearest to 5.1");
#endif

constexpr auto kGiven = windows1251(u8"Дано : y = ");
constexpr auto kGivenZ = windows1251(u8" , z = ");
constexpr auto kGivenX1 = windows1251(u8" , x1 = ");
constexpr auto kGivenXk = windows1251(u8" , xk = ");
constexpr auto kGivenH = windows1251(u8" , h = ");
constexpr auto kHead = windows1251(u8"\nЦикл: x      u        Umin");
constexpr auto kRowLead = windows1251(u8"  ");
constexpr auto kAfterX = windows1251(u8"     ");
constexpr auto kAfterU = windows1251(u8"      ");
constexpr auto kAnswer = windows1251(u8"\nОтвет: Мини-значение функции Umin = ");
constexpr auto kPrompt = windows1251(u8"\nЖми клавишу \"Enter\" закрыть окно программы.");

static_assert(kGiven.length == 11 && kGivenZ.length == 7 && kGivenX1.length == 8 &&
              kGivenXk.length == 8 && kGivenH.length == 7);
static_assert(kHead.length == 27 && kRowLead.length == 2 && kAfterX.length == 5 &&
              kAfterU.length == 6 && kAnswer.length == 37 && kPrompt.length == 44);

constexpr double kUminSentinel = 1.0e30;

void put(std::string_view text) {
  standardOutput.put(text);
}
#if defined(__x86_64__)
void put(long double value, RealKind kind, int decimals) {
  standardOutput.putFixed(value, kind, decimals, 0);
}
#else
// Every real goes to the formatter as an extended value, as on x86-64: doubles and floats
// convert exactly.
void put(Evaluation::Real value, RealKind kind, int decimals) {
  const SoftExtended extended = value.value;
  const ValueFormatter::ExtendedFields fields = {extended.signBit(), extended.biasedExponent(),
                                                 extended.significand()};
  standardOutput.putFixed(fields, kind, decimals, 0);
}
void put(double value, RealKind kind, int decimals) {
  // The run's doubles are constants and stored results, never signalling NaNs: the exact
  // conversion raises nothing the run traps.
  SoftExtended::Flags exact;
  put(Evaluation::Real{SoftExtended::fromDouble(value, exact)}, kind, decimals);
}
#endif

}  // namespace

void TabulationRun() {
  console->clearWindow();

  put(kGiven.view());
  put(y, RealKind::Double, 1);
  put(kGivenZ.view());
  standardOutput.putInteger(z, 0);
  put(kGivenX1.view());
  put(x1, RealKind::Extended, 1);
  put(kGivenXk.view());
  put(xk, RealKind::Single, 1);
  put(kGivenH.view());
  put(h, RealKind::Single, 1);
  standardOutput.endWriteLine();

  x = static_cast<double>(x1);
  Umin = kUminSentinel;

  put(kHead.view());
  standardOutput.endWriteLine();

  // An unordered comparison (a NaN) ends the loop; the quiet comparisons raise nothing.
  while (__builtin_islessequal(x, static_cast<double>(xk))) {
    u = static_cast<double>(Evaluation::u(x, y, z));
    Evaluation::settleStore(u);
    if (__builtin_isless(u, Umin)) Umin = u;

    put(kRowLead.view());
    put(x, RealKind::Double, 1);
    put(kAfterX.view());
    put(u, RealKind::Double, 3);
    put(kAfterU.view());
    put(Umin, RealKind::Double, 3);
    standardOutput.endWriteLine();

    x = x + static_cast<double>(h);
  }

  put(kAnswer.view());
  put(Umin, RealKind::Double, 3);
  standardOutput.endWriteLine();

  put(kPrompt.view());
  standardOutput.endWrite();

  standardInput.readLine();
}
