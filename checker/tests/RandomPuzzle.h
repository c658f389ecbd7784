// Puzzles for the checker's tests: the clues of a picture, random pictures made alike by every
// C++ library, and random puzzles for the readers' round trips.
#pragma once

#include <cstddef>
#include <random>
#include <string>

#include "checker/Puzzle.h"
#include "reference/Enumeration.h"

namespace checker::testing {

// The puzzle whose clues are the runs of `picture`'s rows and columns (no goal).
inline Puzzle cluesOf(const nonogram::Grid& picture) {
  Puzzle puzzle;
  nonogram::Line column(picture.rows);
  for (nonogram::Index r = 0; r < picture.rows; ++r) {
    puzzle.rows.push_back(reference::blackRuns(picture.row(r)));
  }
  for (nonogram::Index c = 0; c < picture.cols; ++c) {
    for (nonogram::Index r = 0; r < picture.rows; ++r) column[r] = picture.at(r, c);
    puzzle.cols.push_back(reference::blackRuns(column));
  }
  return puzzle;
}

// A number from low to high, from the engine's raw output: the standard distributions differ
// between C++ libraries, and the same seed must make the same puzzles with each.
inline std::size_t between(std::mt19937& random, std::size_t low, std::size_t high) {
  return low + random() % (high - low + 1);
}

// A picture whose share of filled cells is drawn from `lowPercent` to `highPercent`.
inline nonogram::Grid randomPicture(std::mt19937& random, std::size_t rows, std::size_t cols,
                                    std::size_t lowPercent, std::size_t highPercent) {
  const std::size_t percentBlack = between(random, lowPercent, highPercent);
  nonogram::Grid picture(rows, cols);
  for (nonogram::Cell& cell : picture.cells) {
    cell = between(random, 0, 99) < percentBlack ? nonogram::Cell::Black : nonogram::Cell::White;
  }
  return picture;
}

// A puzzle for the readers' round trips: clues of a few runs, not always solvable, and a goal
// picture of its own (the readers keep what they read, whether or not the two agree).
// It has 1 to `maxSide` rows and columns (as many of each when `square`), up to three runs of 1
// to 12 a line, and a goal picture of density one half.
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

// The clues in the console format, for the trace of a failing case.
inline std::string describe(const Puzzle& puzzle) {
  std::string text;
  for (const auto* lines : {&puzzle.rows, &puzzle.cols}) {
    for (std::size_t i = 0; i < lines->size(); ++i) {
      if (i != 0) text += ',';
      for (std::size_t j = 0; j < (*lines)[i].size(); ++j) {
        if (j != 0) text += ' ';
        text += std::to_string((*lines)[i][j]);
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace checker::testing
