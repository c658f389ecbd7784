// The reports on checked puzzles: for people, as JSON lines and as CSV, and the batch summary.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checker/Batch.h"

namespace checker {

// A cell, counted from 1 as people count rows and columns.
struct Place {
  std::size_t row;
  std::size_t col;
  friend bool operator==(const Place&, const Place&) = default;
};

// The facts the reports show, worked out once from an outcome.
struct Facts {
  double decided = 0;                    // share of cells line logic decides, 0 to 1
  std::vector<std::size_t> stalledRows;  // rows line logic leaves undecided, from 1
  std::vector<std::size_t> stalledCols;
  std::vector<Place> differing;  // where the two solutions of a multiple verdict differ
  const char* goal = nullptr;    // "matches", "differs" or null: no goal, or no single solution
  // Contradiction: the line line logic found without a completion, "row" or "column" and its
  // number from 1; else null and 0.
  const char* failedKind = nullptr;
  std::size_t failedNumber = 0;
  // Contradiction and none: the cells the row clues fill and those the column clues fill,
  // where they differ; else both 0.
  std::uint64_t rowCells = 0;
  std::uint64_t colCells = 0;
};

Facts factsOf(const Outcome& outcome);

// One string per row, in the console program's characters (frontend::renderRow): "." Black,
// "#" White, "?" Unknown.
std::vector<std::string> gridLines(const nonogram::Grid& grid);

// The character of the empty cell in colour grids; each colour has its PuzzleColour::symbol
// and a cell of several colours left is "?".
inline constexpr char kEmptySymbol = '.';

// One string per row of a colour grid in those characters.
std::vector<std::string> colourGridLines(const nonogram::ColourGrid& grid,
                                         const std::vector<PuzzleColour>& colours);

// "#rrggbb".
std::string rgbText(std::uint32_t rgb);

// Lists of numbers from 1 as ranges: "1-3, 5, 8-9".
std::string ranges(const std::vector<std::size_t>& numbers);

// A few lines for a person; with `grid`, also the line-logic grid and the solutions.
std::string humanReport(const Outcome& outcome, bool grid);

// One JSON object (schema in the manual page); with `grid`, also the grids.
nlohmann::json jsonReport(const Outcome& outcome, bool grid);

std::string csvHeader();
std::string csvRow(const Outcome& outcome);

// The closing summary of a batch: counts per verdict and the slowest puzzles.
struct Tally {
  std::vector<std::size_t> counts = std::vector<std::size_t>(6, 0);  // per Verdict
  std::size_t errors = 0;                               // puzzles that could not be read
  std::size_t outOfMemory = 0;                          // puzzles whose check ran out of memory
  std::vector<std::pair<double, std::string>> slowest;  // seconds, file; the slowest first
  double cpuSeconds = 0;                                // processor time of all checks
  void add(const Outcome& outcome);
  std::size_t reports() const;
};
// With the batch's wall-clock time, and a note when it was interrupted.
std::string summary(const Tally& tally, double wallSeconds, bool interrupted = false);

// 0 when every puzzle is line or unique, 1 when any is not, 2 when a puzzle could not be read
// or ran out of memory.
int exitStatus(const Tally& tally);

}  // namespace checker
