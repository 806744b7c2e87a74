// The terminal host's hot pieces: decoding typed keys and drawing the report's screen.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cells/screen_buffer.h"
#include "cells/utf8.h"
#include "display/screen_renderer.h"
#include "input/key_decoder.h"
#include "report_fixture.h"

namespace {

// A mix of what a user types at the prompt: letters, Cyrillic, cursor keys, Backspace, Enter.
const std::string kTyped =
    "hello \xD0\xBC\xD0\xB8\xD1\x80\x1b[D\x1b[1~\x1b[4~\x7f\x1b[1;5H\x1bOP\r";

// Counts the keys and folds their characters together, so that none of them is optimised away.
struct KeyCount final : KeySink {
  size_t keys = 0;
  uint32_t characters = 0;
  void take(const KeyEvent& key, KeyMotion) override {
    ++keys;
    characters = characters * 31 + key.character;
  }
};

void decodeKeys(benchmark::State& state) {
  TerminalEncoding utf8("UTF-8");
  KeyDecoder decoder(utf8, KeyDecoder::LineEnds::Terminal);
  KeyCount count;
  for (auto _ : state) {
    for (const char byte : kTyped) decoder.feedByte(static_cast<uint8_t>(byte), count);
    benchmark::DoNotOptimize(count.characters);
  }
  state.counters["keys"] =
      static_cast<double>(count.keys) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTyped.size()));
}
BENCHMARK(decodeKeys);

// The whole report drawn into a fresh 80 × 25 terminal.
void drawReport(benchmark::State& state) {
  ScreenBuffer grid(25, 80);
  int row = 0;
  for (const std::string& text : reportRows()) {
    int column = 0;
    Utf8::Decoder decoder;
    for (const char byte : text) {
      const Utf8::Decoder::Step step = decoder.feed(static_cast<uint8_t>(byte));
      if (step.status != Utf8::Decoder::Step::Status::Character) continue;
      grid.setCharacter({static_cast<int16_t>(column++), static_cast<int16_t>(row)},
                        step.character);
    }
    ++row;
  }
  TerminalEncoding utf8("UTF-8");
  size_t bytes = 0;
  for (auto _ : state) {
    ScreenRenderer renderer(utf8, 25, 80);
    const std::string frame = renderer.frame(grid, {43, 9}, {25, 80});
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(drawReport);

}  // namespace

BENCHMARK_MAIN();
