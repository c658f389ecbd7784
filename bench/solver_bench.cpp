// Benchmarks of the line solver and of whole puzzles, generated and real.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/PuzzleGenerator.h"
#include "reference/Enumeration.h"
#include "solver/Nonogram.h"

namespace {

using nonogram::Cell;
using nonogram::Grid;
using nonogram::Index;
using nonogram::Line;
using nonogram::LineDefinition;
using puzzle_generator::Puzzle;

// --- Lines ---

// A line to solve: the clues of a random picture line, and that line with only some of its
// cells given (the rest Unknown), as the grid solver meets lines midway through a puzzle.
struct LineCase {
  LineDefinition definition;
  Line line;
};

LineCase makeLineCase(Index length, double density, double givenFraction, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const Line picture = puzzle_generator::noiseLine(length, density, rng);
  LineCase lineCase{reference::blackRuns(picture), Line(length, Cell::Unknown)};
  // Exactly round(length * givenFraction) cells given, at random places.
  std::vector<Index> order(length);
  std::iota(order.begin(), order.end(), Index{0});
  std::shuffle(order.begin(), order.end(), rng);
  const auto given = static_cast<Index>(static_cast<double>(length) * givenFraction + 0.5);
  for (Index i = 0; i < given; ++i) lineCase.line[order[i]] = picture[order[i]];
  return lineCase;
}

// Arguments: cells, density of the picture line in percent, given cells in percent.
void BM_SolveLine(benchmark::State& state) {
  const auto length = static_cast<Index>(state.range(0));
  const double density = static_cast<double>(state.range(1)) / 100.0;
  const double given = static_cast<double>(state.range(2)) / 100.0;
  const LineCase lineCase = makeLineCase(length, density, given, 0x5eed0000 + length);

  // One scratch for every iteration, as the grid solver keeps one for all its lines.
  nonogram::LineScratch scratch;
  Line out(length);
  for (auto _ : state) {
    nonogram::solveLine(lineCase.definition, lineCase.line, out, scratch);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
  state.counters["runs"] = static_cast<double>(lineCase.definition.size());
}
BENCHMARK(BM_SolveLine)
    ->ArgNames({"cells", "density%", "given%"})
    ->ArgsProduct({{30, 1000, 10000}, {30, 50, 70}, {0, 30, 90}});

// Arguments: cells, density of the picture line in percent, and the part of the line given
// at each end in percent, the cells between them Unknown: a line as the grid solver meets it
// once the picture's edges are decided, whose decided ends are cut off before the rest.
void BM_SolveLineDecidedEnds(benchmark::State& state) {
  const auto length = static_cast<Index>(state.range(0));
  const double density = static_cast<double>(state.range(1)) / 100.0;
  const auto end = static_cast<Index>(state.range(0) * state.range(2) / 100);
  std::mt19937_64 rng(0x5eed1000 + length);
  const Line picture = puzzle_generator::noiseLine(length, density, rng);
  Line line(length, Cell::Unknown);
  std::copy(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(end), line.begin());
  std::copy(picture.end() - static_cast<std::ptrdiff_t>(end), picture.end(),
            line.end() - static_cast<std::ptrdiff_t>(end));
  const LineDefinition definition = reference::blackRuns(picture);

  nonogram::LineScratch scratch;
  Line out(length);
  for (auto _ : state) {
    nonogram::solveLine(definition, line, out, scratch);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
  state.counters["runs"] = static_cast<double>(definition.size());
}
BENCHMARK(BM_SolveLineDecidedEnds)
    ->ArgNames({"cells", "density%", "ends%"})
    ->ArgsProduct({{1000, 10000}, {50, 70}, {10, 40}});

// Long noisy lines: density 0.5, 30 % of the cells given at random. So many given cells keep
// every run's range of starts a few dozen cells wide (with a fifth of them given, the ranges
// span most of the slack), and the time grows with the cells alone.
void BM_SolveLongLine(benchmark::State& state) { BM_SolveLine(state); }
BENCHMARK(BM_SolveLongLine)
    ->ArgNames({"cells", "density%", "given%"})
    ->Args({250000, 50, 30})
    ->Args({500000, 50, 30})
    ->Args({1000000, 50, 30})
    ->Unit(benchmark::kMillisecond);

// --- Puzzles ---

double decidedFraction(const Grid& grid) {
  if (grid.cells.empty()) return 1.0;
  const auto unknown = std::count(grid.cells.begin(), grid.cells.end(), Cell::Unknown);
  return 1.0 - static_cast<double>(unknown) / static_cast<double>(grid.cells.size());
}

void solvePuzzleLoop(benchmark::State& state, const Puzzle& puzzle) {
  Grid solved;
  for (auto _ : state) {
    solved = nonogram::solvePuzzle(puzzle.rows, puzzle.cols);
    benchmark::DoNotOptimize(solved.cells.data());
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(puzzle.rows.size() * puzzle.cols.size()));
  state.counters["decided"] = decidedFraction(solved);
}

// Generated puzzles are made once per process: the benchmark function is entered several times.
// They are told apart by every argument, so that two densities of one size are two puzzles.
const Puzzle& generatedPuzzle(bool shapes, Index size, double density, std::uint64_t seed) {
  static std::map<std::tuple<bool, Index, double, std::uint64_t>, Puzzle> cache;
  auto [place, added] = cache.try_emplace({shapes, size, density, seed});
  if (added) {
    place->second = puzzle_generator::cluesOf(
        shapes ? puzzle_generator::shapesPicture(size, size, density, seed)
               : puzzle_generator::noisePicture(size, size, density, seed));
  }
  return place->second;
}

// Argument: side of the square picture.
void BM_SolvePuzzleShapes(benchmark::State& state) {
  solvePuzzleLoop(state, generatedPuzzle(true, static_cast<Index>(state.range(0)), 0.5, 1));
}
BENCHMARK(BM_SolvePuzzleShapes)
    ->ArgName("side")
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

// Arguments: side, density in percent.
void BM_SolvePuzzleNoise(benchmark::State& state) {
  const double density = static_cast<double>(state.range(1)) / 100.0;
  solvePuzzleLoop(state, generatedPuzzle(false, static_cast<Index>(state.range(0)), density, 1));
}
BENCHMARK(BM_SolvePuzzleNoise)
    ->ArgNames({"side", "density%"})
    ->Args({1000, 50})
    ->Args({1000, 65})
    ->Args({4000, 50})
    ->Unit(benchmark::kMillisecond);

// One line of `cells` cells holding runs of 1 every third cell, nothing decided: the bounds
// alone decide it, in time linear in its length.
void BM_SolveLineOfOnes(benchmark::State& state) {
  const auto length = static_cast<Index>(state.range(0));
  const LineDefinition definition((length + 2) / 3, 1);
  const Line line(length, Cell::Unknown);
  nonogram::LineScratch scratch;
  Line out(length);
  for (auto _ : state) {
    nonogram::solveLine(definition, line, out, scratch);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(length));
}
BENCHMARK(BM_SolveLineOfOnes)->ArgName("cells")->Arg(1000000)->Unit(benchmark::kMillisecond);

// --- Real puzzles ---

// The definitions of one line of clue text: pieces between commas, white-space separated
// decimal numbers in each, zeros dropped as the program drops them.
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

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The puzzle NAME.txt of the shared puzzle folder, if it is there.
std::optional<Puzzle> readRealPuzzle(const std::string& name) {
  std::istringstream text(readFile(std::string(NONOGRAM_PUZZLES_DIR) + "/" + name + ".txt"));
  if (text.str().empty()) return std::nullopt;
  std::string rows;
  std::string cols;
  if (!std::getline(text, rows) || !std::getline(text, cols)) return std::nullopt;
  for (std::string* line : {&rows, &cols}) {
    if (!line->empty() && line->back() == '\r') line->pop_back();
  }
  return Puzzle{readDefinitions(rows), readDefinitions(cols)};
}

// The grid as the program prints it.
std::string render(const Grid& grid) {
  std::string text;
  text.reserve(grid.rows * (grid.cols + 1));
  for (Index r = 0; r < grid.rows; ++r) {
    for (const Cell cell : grid.row(r)) {
      text += cell == Cell::Black ? '.' : cell == Cell::White ? '#' : '?';
    }
    text += '\n';
  }
  return text;
}

void realPuzzle(benchmark::State& state, const std::string& name) {
  const std::optional<Puzzle> puzzle = readRealPuzzle(name);
  if (!puzzle) {
    state.SkipWithError(("no puzzle " + name + ".txt in " NONOGRAM_PUZZLES_DIR).c_str());
    return;
  }
  // A benchmark of a wrong answer would measure nothing worth knowing.
  const std::string expected = readFile(std::string(NONOGRAM_PUZZLES_DIR) + "/" + name + ".out");
  if (!expected.empty() && render(nonogram::solvePuzzle(puzzle->rows, puzzle->cols)) != expected) {
    state.SkipWithError(("wrong grid for " + name).c_str());
    return;
  }
  solvePuzzleLoop(state, *puzzle);
}

void BM_SolvePuzzleCauldron(benchmark::State& state) { realPuzzle(state, "picross-cauldron"); }
BENCHMARK(BM_SolvePuzzleCauldron)->Unit(benchmark::kMillisecond);

void BM_SolvePuzzleGargantua(benchmark::State& state) {
  realPuzzle(state, "picross-nonograms_org-nonograms-org-51237-gargantua");
}
BENCHMARK(BM_SolvePuzzleGargantua)->Unit(benchmark::kMillisecond);

// Every tournament puzzle of the folder (25x25 each) once per iteration; the time per puzzle is
// the iteration time over the "puzzles" counter.
void BM_SolveTournamentPuzzles(benchmark::State& state) {
  std::vector<Puzzle> puzzles;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(NONOGRAM_PUZZLES_DIR, error)) {
    const std::string name = entry.path().stem().string();
    if (name.rfind("tourn-", 0) != 0 || entry.path().extension() != ".txt") continue;
    if (std::optional<Puzzle> puzzle = readRealPuzzle(name)) puzzles.push_back(*puzzle);
  }
  if (puzzles.empty()) {
    state.SkipWithError("no tournament puzzles in " NONOGRAM_PUZZLES_DIR);
    return;
  }
  for (auto _ : state) {
    for (const Puzzle& puzzle : puzzles) {
      Grid solved = nonogram::solvePuzzle(puzzle.rows, puzzle.cols);
      benchmark::DoNotOptimize(solved.cells.data());
    }
  }
  state.counters["puzzles"] = static_cast<double>(puzzles.size());
  state.counters["per_puzzle"] =
      benchmark::Counter(static_cast<double>(state.iterations() * puzzles.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SolveTournamentPuzzles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
