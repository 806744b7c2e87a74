// formatFixed against snprintf("%.*Lf"), std::to_chars(double and long double, fixed, precision)
// and {fmt}'s "{:.{}f}", on four seeded sets:
// - run_items: the run's 14 formatFixed calls, in its order (10 distinct values);
// - everyday_mix: doubles from 1e-5 to 1e6, either sign, 0 … 6 decimals;
// - large_doubles: doubles from 1e15 to 1e300, 2 decimals;
// - extended_range: any finite 80-bit value, Extended, 0 … 20 decimals (no double peers: the
//   values do not fit a double).
// Each iteration formats one value. writeFixed and every peer write into the same static
// buffer; formatFixed returns its std::string. After the usual table the program prints, for
// each of our forms, its time over each peer's from the same run, set by set, side by side
// (with --benchmark_repetitions, the fastest repetition of each).

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#if TABULATE_BENCH_WITH_FMT
#include <fmt/format.h>
#endif

#include "format/value_formatter.h"

namespace {

struct Item {
  long double value;
  RealKind kind;
  int decimals;
};

// The run's formatFixed calls: y, x1, xk, h, then x, u and Umin for each of the three rows, and
// Umin once more in the answer.
std::vector<Item> runItems() {
  const double x1 = 5.1;
  const double x2 = x1 + 2.5;
  const double x3 = x2 + 2.5;
  const double u1 = -0x1.af9842bdb5a37p+0;
  const double u2 = -0x1.c29d7ec23c899p+2;
  const double u3 = -0x1.b26539a8e6b03p+1;
  return {{2.8, RealKind::Double, 1},  {5.1L, RealKind::Extended, 1}, {10.5f, RealKind::Single, 1},
          {2.5f, RealKind::Single, 1}, {x1, RealKind::Double, 1},     {u1, RealKind::Double, 3},
          {u1, RealKind::Double, 3},   {x2, RealKind::Double, 1},     {u2, RealKind::Double, 3},
          {u2, RealKind::Double, 3},   {x3, RealKind::Double, 1},     {u3, RealKind::Double, 3},
          {u2, RealKind::Double, 3},   {u2, RealKind::Double, 3}};
}

// Doubles spread evenly in magnitude over [10^low, 10^high), either sign.
std::vector<Item> doublesByDecade(std::uint64_t seed, double low, double high, int minDecimals,
                                  int maxDecimals) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> decade(low, high);
  std::vector<Item> items;
  for (int i = 0; i < 4096; ++i) {
    const double magnitude = std::pow(10.0, decade(random));
    const double value = (random() & 1) != 0 ? -magnitude : magnitude;
    const int decimals =
        minDecimals +
        static_cast<int>(random() % static_cast<unsigned>(maxDecimals - minDecimals + 1));
    items.push_back({value, RealKind::Double, decimals});
  }
  return items;
}

// Finite 80-bit values with exponent fields spread evenly over 0 … 32766: denormals and normals
// of every magnitude.
std::vector<Item> extendedRange() {
  std::mt19937_64 random(80);
  std::vector<Item> items;
  for (int i = 0; i < 1024; ++i) {
    const auto field = static_cast<std::uint16_t>(random() % 32767);
    std::uint64_t significand = random();
    significand = field == 0 ? significand >> 1 : significand | 0x8000000000000000;
    const auto signAndExponent = static_cast<std::uint16_t>(field | ((random() & 1) << 15));
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + sizeof significand, &signAndExponent, sizeof signAndExponent);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    items.push_back({value, RealKind::Extended, static_cast<int>(random() % 21)});
  }
  return items;
}

const std::vector<Item> kRunItems = runItems();
const std::vector<Item> kEverydayMix = doublesByDecade(42, -5.0, 6.0, 0, 6);
const std::vector<Item> kLargeDoubles = doublesByDecade(43, 15.0, 300.0, 2, 2);
const std::vector<Item> kExtendedRange = extendedRange();

// Room for the longest text of any peer: 4933 integer digits, a sign, a point, 20 places.
char buffer[ValueFormatter::kMaxFixedLength + 64];
constexpr std::size_t kBufferSize = sizeof buffer;

// Formats the items one per iteration, round and round.
template <typename Format>
void formatEach(benchmark::State& state, const std::vector<Item>& items, Format format) {
  std::size_t next = 0;
  for (auto _ : state) {
    const Item& item = items[next];
    next = next + 1 == items.size() ? 0 : next + 1;
    format(item);
    benchmark::ClobberMemory();
  }
}

void formatFixed(benchmark::State& state, const std::vector<Item>& items) {
  formatEach(state, items, [](const Item& item) {
    std::string text = ValueFormatter::formatFixed(item.value, item.kind, item.decimals, 0);
    benchmark::DoNotOptimize(text.data());
  });
}

void writeFixed(benchmark::State& state, const std::vector<Item>& items) {
  formatEach(state, items, [](const Item& item) {
    char* end = ValueFormatter::writeFixed(buffer, item.value, item.kind, item.decimals, 0);
    benchmark::DoNotOptimize(end);
  });
}

void snprintfFixed(benchmark::State& state, const std::vector<Item>& items) {
  formatEach(state, items, [](const Item& item) {
    const int length = std::snprintf(buffer, kBufferSize, "%.*Lf", item.decimals, item.value);
    benchmark::DoNotOptimize(length);
  });
}

void toCharsDouble(benchmark::State& state, const std::vector<Item>& items) {
  formatEach(state, items, [](const Item& item) {
    const auto result = std::to_chars(buffer, buffer + kBufferSize, static_cast<double>(item.value),
                                      std::chars_format::fixed, item.decimals);
    benchmark::DoNotOptimize(result.ptr);
  });
}

void toCharsLongDouble(benchmark::State& state, const std::vector<Item>& items) {
  formatEach(state, items, [](const Item& item) {
    const auto result = std::to_chars(buffer, buffer + kBufferSize, item.value,
                                      std::chars_format::fixed, item.decimals);
    benchmark::DoNotOptimize(result.ptr);
  });
}

#if TABULATE_BENCH_WITH_FMT
void fmtDouble(benchmark::State& state, const std::vector<Item>& items) {
  formatEach(state, items, [](const Item& item) {
    const auto result = fmt::format_to_n(buffer, kBufferSize, "{:.{}f}",
                                         static_cast<double>(item.value), item.decimals);
    benchmark::DoNotOptimize(result.out);
  });
}

void fmtLongDouble(benchmark::State& state, const std::vector<Item>& items) {
  formatEach(state, items, [](const Item& item) {
    const auto result = fmt::format_to_n(buffer, kBufferSize, "{:.{}f}", item.value, item.decimals);
    benchmark::DoNotOptimize(result.out);
  });
}
#endif

// The run's z, against to_chars of the same int.
void formatInteger(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = ValueFormatter::formatInteger(1, 0);
    benchmark::DoNotOptimize(text.data());
  }
}

void writeInteger(benchmark::State& state) {
  for (auto _ : state) {
    char* end = ValueFormatter::writeInteger(buffer, 1, 0);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
}

void toCharsInteger(benchmark::State& state) {
  for (auto _ : state) {
    const auto result = std::to_chars(buffer, buffer + kBufferSize, 1);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::ClobberMemory();
  }
}

const char* const kSets[] = {"run_items", "everyday_mix", "large_doubles", "extended_range"};
const char* const kOurs[] = {"writeFixed", "formatFixed"};

void registerSet(const char* set, const std::vector<Item>* items, bool withDoublePeers) {
  using Function = void (*)(benchmark::State&, const std::vector<Item>&);
  std::vector<std::pair<const char*, Function>> functions = {
      {"writeFixed", writeFixed},
      {"formatFixed", formatFixed},
      {"snprintfFixed", snprintfFixed},
      {"toCharsLongDouble", toCharsLongDouble}};
  if (withDoublePeers) functions.push_back({"toCharsDouble", toCharsDouble});
#if TABULATE_BENCH_WITH_FMT
  functions.push_back({"fmtLongDouble", fmtLongDouble});
  if (withDoublePeers) functions.push_back({"fmtDouble", fmtDouble});
#endif
  for (const auto& entry : functions) {
    const Function function = entry.second;
    benchmark::RegisterBenchmark(
        (std::string(entry.first) + "/" + set).c_str(),
        [function](benchmark::State& state, const std::vector<Item>* x) { function(state, *x); },
        items);
  }
}

// The console table as usual, then our time over each peer's, set by set.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const double time = run.GetAdjustedRealTime();
      const auto known = fastest_.find(name);
      if (known == fastest_.end() || time < known->second) fastest_[name] = time;
    }
  }

  // One table per form of ours: a row per set, our time, then our time over each peer's (below
  // 1: ours is faster); "-" where a peer cannot take the set's values.
  void Finalize() override {
    ConsoleReporter::Finalize();
    static const char* const kPeers[] = {"snprintfFixed", "toCharsDouble", "toCharsLongDouble",
                                         "fmtDouble", "fmtLongDouble"};
    for (const char* ours : kOurs) {
      std::printf("\n%-15s %9s", (std::string(ours) + " /").c_str(), "ns");
      for (const char* peer : kPeers) std::printf(" %17s", peer);
      std::printf("\n");
      for (const char* set : kSets) {
        const auto own = fastest_.find(std::string(ours) + "/" + set);
        if (own == fastest_.end()) continue;
        std::printf("%-15s %9.1f", set, own->second);
        for (const char* peer : kPeers) {
          const auto other = fastest_.find(std::string(peer) + "/" + set);
          if (other == fastest_.end()) {
            std::printf(" %17s", "-");
          } else {
            std::printf(" %17.2f", own->second / other->second);
          }
        }
        std::printf("\n");
      }
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace

BENCHMARK(formatInteger);
BENCHMARK(writeInteger);
BENCHMARK(toCharsInteger);

int main(int argc, char** argv) {
  registerSet("run_items", &kRunItems, true);
  registerSet("everyday_mix", &kEverydayMix, true);
  registerSet("large_doubles", &kLargeDoubles, true);
  registerSet("extended_range", &kExtendedRange, false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
