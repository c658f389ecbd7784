// Benchmarks of the colour solver: black-and-white puzzles through the colour path against the
// black-and-white solver, one line's cost against its number of colours, and generated colour
// puzzles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/PuzzleGenerator.h"
#include "solver/Colour.h"
#include "solver/Nonogram.h"
#include "solver/colour/ColourGrid.h"

namespace {

using nonogram::Cell;
using nonogram::colourBit;
using nonogram::ColourDefinition;
using nonogram::ColourEntry;
using nonogram::ColourGrid;
using nonogram::ColourLine;
using nonogram::Colours;
using nonogram::Index;
using nonogram::kEmptyColour;
using nonogram::LineDefinition;
using puzzle_generator::Puzzle;

// --- Black-and-white puzzles both ways ---

std::vector<LineDefinition> readDefinitions(const std::string& text) {
  std::vector<LineDefinition> definitions;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    std::istringstream piece(text.substr(start, comma - start));
    LineDefinition& definition = definitions.emplace_back();
    for (std::int32_t number = 0; piece >> number;) {
      if (number != 0) definition.push_back(number);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return definitions;
}

// The puzzle NAME.txt of the shared puzzle folder, if it is there.
std::optional<Puzzle> readRealPuzzle(const std::string& name) {
  std::ifstream file(std::string(NONOGRAM_PUZZLES_DIR) + "/" + name + ".txt", std::ios::binary);
  std::string rows;
  std::string cols;
  if (!std::getline(file, rows) || !std::getline(file, cols)) return std::nullopt;
  for (std::string* line : {&rows, &cols}) {
    if (!line->empty() && line->back() == '\r') line->pop_back();
  }
  return Puzzle{readDefinitions(rows), readDefinitions(cols)};
}

// The puzzles of this part, made or read once per process.
const Puzzle* blackAndWhite(const std::string& name) {
  static std::map<std::string, std::optional<Puzzle>> cache;
  auto [place, added] = cache.try_emplace(name);
  if (added) {
    if (name == "shapes-1000") {
      place->second =
          puzzle_generator::cluesOf(puzzle_generator::shapesPicture(1000, 1000, 0.5, 1));
    } else {
      place->second = readRealPuzzle(name);
    }
  }
  return place->second ? &*place->second : nullptr;
}

std::vector<ColourDefinition> asColour(const std::vector<LineDefinition>& definitions) {
  std::vector<ColourDefinition> result;
  for (const LineDefinition& definition : definitions) {
    ColourDefinition& entries = result.emplace_back();
    for (const std::int32_t length : definition) entries.push_back({length, 1});
  }
  return result;
}

const std::string kNames[] = {"picross-cauldron",
                              "picross-nonograms_org-nonograms-org-51237-gargantua", "shapes-1000"};

// Argument: the puzzle's place in kNames. The black-and-white solver.
void BM_BlackAndWhitePath(benchmark::State& state) {
  const Puzzle* puzzle = blackAndWhite(kNames[state.range(0)]);
  if (puzzle == nullptr) {
    state.SkipWithError("puzzle missing");
    return;
  }
  state.SetLabel(kNames[state.range(0)]);
  const nonogram::Clues rows(puzzle->rows);
  const nonogram::Clues cols(puzzle->cols);
  for (auto _ : state) {
    nonogram::Grid solved = nonogram::solvePuzzle(rows, cols);
    benchmark::DoNotOptimize(solved.cells.data());
  }
}
BENCHMARK(BM_BlackAndWhitePath)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same puzzles as one-colour puzzles, checked once against the black-and-white answer.
// Argument 1: 0 for solveColourPuzzle (which hands a one-colour grid to the black-and-white
// grid solver), 1 for the colour passes line by line.
void BM_ColourPath(benchmark::State& state) {
  const Puzzle* puzzle = blackAndWhite(kNames[state.range(0)]);
  if (puzzle == nullptr) {
    state.SkipWithError("puzzle missing");
    return;
  }
  const bool byLines = state.range(1) != 0;
  state.SetLabel(kNames[state.range(0)] + (byLines ? " by lines" : ""));
  const std::vector<ColourDefinition> rows = asColour(puzzle->rows);
  const std::vector<ColourDefinition> cols = asColour(puzzle->cols);
  const auto solve = [&] {
    ColourGrid start(rows.size(), cols.size(), nonogram::cluesColours(rows, cols));
    return byLines ? nonogram::solveColourGridByLines(rows, cols, std::move(start))
                   : nonogram::solveColourGrid(rows, cols, std::move(start));
  };
  const nonogram::Grid expected = nonogram::solvePuzzle(puzzle->rows, puzzle->cols);
  ColourGrid solved = solve();
  for (Index i = 0; i < expected.cells.size(); ++i) {
    const Cell cell = solved.cells[i] == colourBit(1)   ? Cell::Black
                      : solved.cells[i] == kEmptyColour ? Cell::White
                                                        : Cell::Unknown;
    if (cell != expected.cells[i]) {
      state.SkipWithError("the colour path differs from the black-and-white one");
      return;
    }
  }
  for (auto _ : state) {
    solved = solve();
    benchmark::DoNotOptimize(solved.cells.data());
  }
}
BENCHMARK(BM_ColourPath)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// --- One line against its colours ---

// Arguments: colours; cells given in percent. A line of 1000 cells of runs of 1 to 6 cells with
// one empty cell after each (runs of one colour need it, so the picture is the same for every
// number of colours), colours in turn; runs of neighbouring colours may touch, so from two
// colours on the line's slack is the same.
void BM_ColourLine(benchmark::State& state) {
  const auto colours = static_cast<int>(state.range(0));
  const double givenFraction = static_cast<double>(state.range(1)) / 100.0;
  std::mt19937_64 rng(0x5eed);
  constexpr Index kCells = 1000;
  std::vector<int> painted;
  int next = 0;
  while (painted.size() < kCells) {
    const auto length = static_cast<Index>(1 + rng() % 6);
    for (Index i = 0; i < length && painted.size() < kCells; ++i) painted.push_back(1 + next);
    next = (next + 1) % colours;
    if (painted.size() < kCells) painted.push_back(0);
  }
  ColourDefinition definition;
  for (Index i = 0; i < kCells; ++i) {
    if (painted[i] == 0) continue;
    if (i > 0 && painted[i - 1] == painted[i]) {
      ++definition.back().length;
    } else {
      definition.push_back({1, static_cast<std::uint8_t>(painted[i])});
    }
  }
  const Colours palette = colours == 63 ? ~Colours{0} : (Colours{2} << colours) - 1;
  ColourLine line(kCells, palette);
  std::bernoulli_distribution given(givenFraction);
  for (Index i = 0; i < kCells; ++i) {
    if (given(rng)) line[i] = colourBit(painted[i]);
  }
  nonogram::ColourScratch scratch;
  ColourLine out(kCells);
  for (auto _ : state) {
    nonogram::solveColourLine(definition, line, out, scratch);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["runs"] = static_cast<double>(definition.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCells));
}
BENCHMARK(BM_ColourLine)
    ->ArgNames({"colours", "given%"})
    ->ArgsProduct({{1, 2, 4, 8, 16, 32, 63}, {10, 50}});

// --- Generated colour puzzles ---

// A picture of `colours` colours: one picture of shapes per colour, each drawn over the ones
// before it, so that regions of one colour touch others as in drawn colour puzzles.
std::vector<std::vector<int>> colourPicture(Index size, int colours, std::uint64_t seed) {
  std::vector<std::vector<int>> picture(size, std::vector<int>(size, 0));
  for (int colour = 1; colour <= colours; ++colour) {
    const nonogram::Grid shapes = puzzle_generator::shapesPicture(
        size, size, 0.6 / static_cast<double>(colours) + 0.1, seed * 64 + colour);
    for (Index r = 0; r < size; ++r) {
      for (Index c = 0; c < size; ++c) {
        if (shapes.at(r, c) == Cell::Black) picture[r][c] = colour;
      }
    }
  }
  return picture;
}

ColourDefinition runsOf(const std::vector<int>& painted) {
  ColourDefinition runs;
  for (Index i = 0; i < painted.size(); ++i) {
    if (painted[i] == 0) continue;
    if (i > 0 && painted[i - 1] == painted[i]) {
      ++runs.back().length;
    } else {
      runs.push_back({1, static_cast<std::uint8_t>(painted[i])});
    }
  }
  return runs;
}

// Arguments: side, colours.
void BM_ColourPuzzle(benchmark::State& state) {
  const auto size = static_cast<Index>(state.range(0));
  const auto colours = static_cast<int>(state.range(1));
  const auto picture = colourPicture(size, colours, 7);
  std::vector<ColourDefinition> rows;
  std::vector<ColourDefinition> cols;
  for (Index r = 0; r < size; ++r) rows.push_back(runsOf(picture[r]));
  for (Index c = 0; c < size; ++c) {
    std::vector<int> column;
    for (Index r = 0; r < size; ++r) column.push_back(picture[r][c]);
    cols.push_back(runsOf(column));
  }
  ColourGrid solved;
  nonogram::Progress progress;
  for (auto _ : state) {
    solved = nonogram::solveColourPuzzle(rows, cols, {{}, &progress});
    benchmark::DoNotOptimize(solved.cells.data());
  }
  state.counters["decided"] =
      static_cast<double>(progress.cellsDecided) / static_cast<double>(progress.cells);
  state.counters["lines"] = static_cast<double>(progress.linesSolved);
}
BENCHMARK(BM_ColourPuzzle)
    ->ArgNames({"side", "colours"})
    ->ArgsProduct({{100, 400}, {2, 3, 4, 6, 8}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
