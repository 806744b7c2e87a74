// formatFixed against snprintf("%.*Lf") and std::to_chars(double, fixed, precision), on the
// run's own numbers and on a seeded mix of everyday doubles. Each iteration formats one value;
// snprintf and to_chars write into a stack buffer, formatFixed returns its std::string.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "output/value_formatter.h"

namespace {

struct Item {
  long double value;
  RealKind kind;
  int decimals;
};

// y, x1, xk, h, the three x and the three u, as the run prints them.
std::vector<Item> runItems() {
  const double x1 = 5.1;
  const double x2 = x1 + 2.5;
  const double x3 = x2 + 2.5;
  return {{2.8, RealKind::Double, 1},
          {5.1L, RealKind::Extended, 1},
          {10.5f, RealKind::Single, 1},
          {2.5f, RealKind::Single, 1},
          {x1, RealKind::Double, 1},
          {x2, RealKind::Double, 1},
          {x3, RealKind::Double, 1},
          {-0x1.af9842bdb5a37p+0, RealKind::Double, 3},
          {-0x1.c29d7ec23c899p+2, RealKind::Double, 3},
          {-0x1.b26539a8e6b03p+1, RealKind::Double, 3}};
}

// Doubles spread evenly in magnitude over 1e-5 … 1e6, either sign, with 0 … 6 decimals.
std::vector<Item> everydayMix() {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> decade(-5.0, 6.0);
  std::vector<Item> items;
  for (int i = 0; i < 4096; ++i) {
    const double magnitude = std::pow(10.0, decade(random));
    const double value = (random() & 1) != 0 ? -magnitude : magnitude;
    items.push_back({value, RealKind::Double, static_cast<int>(random() % 7)});
  }
  return items;
}

const std::vector<Item> kRunItems = runItems();
const std::vector<Item> kEverydayMix = everydayMix();

void formatFixed(benchmark::State& state, const std::vector<Item>& items) {
  std::size_t next = 0;
  for (auto _ : state) {
    const Item& item = items[next];
    next = next + 1 == items.size() ? 0 : next + 1;
    std::string text = ValueFormatter::formatFixed(item.value, item.kind, item.decimals, 0);
    benchmark::DoNotOptimize(text.data());
  }
}

void printfFixed(benchmark::State& state, const std::vector<Item>& items) {
  std::size_t next = 0;
  char buffer[64];
  for (auto _ : state) {
    const Item& item = items[next];
    next = next + 1 == items.size() ? 0 : next + 1;
    std::snprintf(buffer, sizeof buffer, "%.*Lf", item.decimals, item.value);
    benchmark::DoNotOptimize(buffer);
  }
}

void toCharsFixed(benchmark::State& state, const std::vector<Item>& items) {
  std::size_t next = 0;
  char buffer[64];
  for (auto _ : state) {
    const Item& item = items[next];
    next = next + 1 == items.size() ? 0 : next + 1;
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(item.value),
                                std::chars_format::fixed, item.decimals);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::DoNotOptimize(buffer);
  }
}

}  // namespace

BENCHMARK_CAPTURE(formatFixed, run_items, kRunItems);
BENCHMARK_CAPTURE(printfFixed, run_items, kRunItems);
BENCHMARK_CAPTURE(toCharsFixed, run_items, kRunItems);
BENCHMARK_CAPTURE(formatFixed, everyday_mix, kEverydayMix);
BENCHMARK_CAPTURE(printfFixed, everyday_mix, kEverydayMix);
BENCHMARK_CAPTURE(toCharsFixed, everyday_mix, kEverydayMix);

BENCHMARK_MAIN();
