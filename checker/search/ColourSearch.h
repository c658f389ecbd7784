// The verdict on a colour puzzle: what colour line logic decides and, past it, an exact search
// that counts the solutions up to two.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checker/search/Verdict.h"
#include "solver/Colour.h"

namespace checker {

struct ColourCheck {
  Verdict verdict = Verdict::Timeout;
  // What line logic decides from the grid of every colour; empty (0 x 0) after a contradiction
  // or when the limit passed during line logic.
  nonogram::ColourGrid lineGrid;
  // Unique and Line: the solution. Multiple: two different solutions. One colour a cell.
  std::vector<nonogram::ColourGrid> solutions;
  std::uint64_t nodes = 0;  // search nodes visited: guesses of one colour for one cell
  // Contradiction: the first line that line logic, one line at a time in a queue from the grid
  // of every colour, finds with no completion (row r is r, column c is rows + c); none when the
  // limit passed before it was found.
  std::optional<std::size_t> failedLine;
};

// Decides the verdict on the colour puzzle of `rows` and `cols` (colours 1 to 63): line logic,
// then depth first over the colours an undecided cell may take, with line logic after every
// guess, its path kept on a stack of its own. Gives up with Timeout once `deadline` passes or
// stopRequested is set. Never throws for any clues (std::bad_alloc may pass).
ColourCheck checkColourPuzzle(std::span<const nonogram::ColourDefinition> rows,
                              std::span<const nonogram::ColourDefinition> cols,
                              Clock::time_point deadline);

// Whether every cell of `grid` has one colour and every row and column shows exactly its runs.
bool solvesColours(const nonogram::ColourGrid& grid,
                   std::span<const nonogram::ColourDefinition> rows,
                   std::span<const nonogram::ColourDefinition> cols);

}  // namespace checker
