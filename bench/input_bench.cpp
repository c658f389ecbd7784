// Reading the clues alone, as the program reads them: standard input's bytes (served from
// memory) decoded into the two clue lines and read into values, for generated puzzles and for
// a hostile line of commas.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "bench/PuzzleGenerator.h"
#include "frontend/Encoding.h"
#include "frontend/InputText.h"
#include "frontend/Program.h"

namespace {

void readClues(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::size_t at = 0;
    frontend::InputText input(
        [&](std::span<char> buffer) {
          const std::size_t size = std::min(buffer.size(), text.size() - at);
          std::memcpy(buffer.data(), text.data() + at, size);
          at += size;
          return size;
        },
        frontend::Encoding::forCodePage(65001));
    frontend::PuzzleClues clues = frontend::readClues(input);
    benchmark::DoNotOptimize(clues.rowDefs.entries().data());
    benchmark::DoNotOptimize(clues.colDefs.entries().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

std::string noise(nonogram::Index rows, nonogram::Index cols, double density) {
  using namespace puzzle_generator;
  return puzzleText(cluesOf(noisePicture(rows, cols, density, 1)));
}

void BM_ReadNoise1000(benchmark::State& state) {
  static const std::string text = noise(1000, 1000, 0.65);
  readClues(state, text);
}
BENCHMARK(BM_ReadNoise1000)->Unit(benchmark::kMillisecond);

void BM_ReadNoise4000(benchmark::State& state) {
  static const std::string text = noise(4000, 4000, 0.5);
  readClues(state, text);
}
BENCHMARK(BM_ReadNoise4000)->Unit(benchmark::kMillisecond);

void BM_ReadShapes2000(benchmark::State& state) {
  using namespace puzzle_generator;
  static const std::string text = puzzleText(cluesOf(shapesPicture(2000, 2000, 0.5, 1)));
  readClues(state, text);
}
BENCHMARK(BM_ReadShapes2000)->Unit(benchmark::kMillisecond);

// Ten million empty rows and one column.
void BM_ReadCommas(benchmark::State& state) {
  static const std::string text = std::string(10'000'000, ',') + "\n1\n";
  readClues(state, text);
}
BENCHMARK(BM_ReadCommas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
