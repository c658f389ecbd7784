// Seeded generation of pictures and of the puzzles they define, for benchmarks and test inputs.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "reference/Enumeration.h"
#include "solver/Nonogram.h"

namespace puzzle_generator {

// The clues of one puzzle: one definition per row (top to bottom) and per column (left to right).
struct Puzzle {
  std::vector<nonogram::LineDefinition> rows;
  std::vector<nonogram::LineDefinition> cols;
};

// A line of `length` decided cells, each Black with probability `density` (clamped to [0, 1]).
nonogram::Line noiseLine(nonogram::Index length, double density, std::mt19937_64& rng);

// A picture of rows x cols decided cells, each Black independently with probability `density`.
// The same arguments always give the same picture.
nonogram::Grid noisePicture(nonogram::Index rows, nonogram::Index cols, double density,
                            std::uint64_t seed);

// A picture of filled ellipses, rectangles and blobs (chains of overlapping discs) over a White
// background, a few of them White holes cut into earlier shapes, drawn until about `density` of
// the cells are Black. Unlike noise, its runs are long, as in drawn pictures. The same arguments
// always give the same picture.
nonogram::Grid shapesPicture(nonogram::Index rows, nonogram::Index cols, double density,
                             std::uint64_t seed);

// The clues that a fully decided picture satisfies (every line's blackRuns).
Puzzle cluesOf(const nonogram::Grid& picture);

// The puzzle in the program's input format: a line of row clues, then a line of column clues,
// each ended by a line feed; pieces separated by commas, numbers by spaces, an empty piece for a
// line without Black cells.
std::string puzzleText(const Puzzle& puzzle);

}  // namespace puzzle_generator
