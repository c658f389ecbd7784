// How a person could solve a puzzle: the line solves and probes in the order they decide cells,
// and the difficulty grade that follows from what that solve needed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checker/search/Verdict.h"
#include "solver/Nonogram.h"

namespace checker::explain {

// A cell decided by a step.
struct Decided {
  nonogram::Index cell;  // row-major
  nonogram::Cell value;  // Black or White
  friend bool operator==(const Decided&, const Decided&) = default;
};

enum class By : std::uint8_t {
  Line,    // line logic on the step's line decides its cells
  Probe,   // the other value of the one cell leads line logic (and probes) to a contradiction
  Search,  // no probe settles it: the cell as the solution has it
};

// A probe that broke a stall: `cell` tried as `tried`, and `failed` (rows, then columns, from
// 0) was the line left without a completion; `depth` 1 or 2.
struct Probe {
  nonogram::Index cell = 0;
  nonogram::Cell tried = nonogram::Cell::Unknown;
  nonogram::Index failed = 0;
  int depth = 1;
};

struct Step {
  nonogram::Index line = 0;  // rows, then columns, from 0; for probes the probed cell's row
  std::vector<Decided> cells;
  By by = By::Line;
  std::optional<Probe> probe;
};

// What the solve needed.
struct Effort {
  std::uint32_t passes = 0;  // sweeps (every row, then every column) that decided a cell
  std::uint32_t probes = 0;  // probes that broke a stall
  int depth = 0;             // the deepest of them; 0 without probes
  bool search = false;       // some stall no probe of depth 2 broke
};

// Grades 1 to 5 (0: none): easy, moderate, hard, very hard, guessing.
int level(const Effort& effort);
const char* levelName(int level);

// The thresholds, calibrated on the shared puzzles (see the manual).
inline constexpr std::uint32_t kEasyPasses = 8;   // at most: easy, beyond: moderate
inline constexpr std::uint32_t kHardProbes = 10;  // depth-1 probes at most: hard
// The line solves spent on probes of depth 2 for one puzzle; past it the stall counts as one
// that needs search.
inline constexpr std::uint64_t kDepthTwoBudget = 2'000'000;

struct Solve {
  std::vector<Step> steps;
  Effort effort;
  nonogram::Grid grid;  // where the steps end
  // A line without a completion met by line logic outside probes (the start grid contradicts
  // the clues); then the steps end before it.
  std::optional<nonogram::Index> failed;
  bool timeUp = false;  // the deadline passed; the steps end there
};

// Solves from `start` as a person would: sweeps of line logic until one decides nothing; then,
// with `solution` known, the first cell (row-major) whose wrong value a probe of depth 1
// refutes, else of depth 2, else the first undecided cell from `solution`; then sweeps again.
// Without `solution` it stops at the first stall. Stops after `maxSteps` steps. `start` must
// agree with `solution` where it is decided.
Solve solveInSteps(std::span<const nonogram::LineDefinition> rows,
                   std::span<const nonogram::LineDefinition> cols, const nonogram::Grid& start,
                   const nonogram::Grid* solution, Clock::time_point deadline,
                   std::size_t maxSteps = SIZE_MAX);

}  // namespace checker::explain
