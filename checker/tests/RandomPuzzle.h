// Random puzzles for the readers' round trips: clues of a few runs, not always solvable, and a
// goal picture of its own (the readers keep what they read, whether or not the two agree).
#pragma once

#include <cstddef>
#include <random>

#include "checker/Puzzle.h"

namespace checker::testing {

// A puzzle of 1 to `maxSide` rows and columns (as many of each when `square`), up to three runs
// of 1 to 12 a line, and a goal picture of density one half.
inline Puzzle randomPuzzle(std::mt19937& random, std::size_t maxSide, bool square = false) {
  const auto rows = std::uniform_int_distribution<std::size_t>(1, maxSide)(random);
  const auto cols = square ? rows : std::uniform_int_distribution<std::size_t>(1, maxSide)(random);
  Puzzle puzzle;
  puzzle.rows.resize(rows);
  puzzle.cols.resize(cols);
  for (auto* lines : {&puzzle.rows, &puzzle.cols}) {
    for (nonogram::LineDefinition& line : *lines) {
      const auto runs = std::uniform_int_distribution<int>(0, 3)(random);
      for (int i = 0; i < runs; ++i) {
        line.push_back(std::uniform_int_distribution<std::int32_t>(1, 12)(random));
      }
    }
  }
  nonogram::Grid goal(rows, cols);
  for (nonogram::Cell& cell : goal.cells) {
    cell = std::bernoulli_distribution(0.5)(random) ? nonogram::Cell::Black : nonogram::Cell::White;
  }
  puzzle.goal = goal;
  return puzzle;
}

}  // namespace checker::testing
