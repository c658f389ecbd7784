// The grid solver over a grid kept as cells, for grids with lines of any length.
#pragma once

#include <span>

#include "solver/Nonogram.h"

namespace nonogram {

// The Unknown cells of `cells`, eight at a time.
Index countUnknown(std::span<const Cell> cells);

// Row and column passes of line logic on `grid` (which has cells, and matches the
// definitions), until nothing changes, as solveGrid does; `blank` tells that it has no decided
// cell. Lines at least tuning::kEndsFrom * `reach` cells long may solve the first and last
// `reach` cells of their open part alone (see tuning::kEndsReach). Counts in `done` the lines
// solved and the cells decided. Throws NoSolution when a line has no completion on the way.
void solveGridInCells(const Clues& rowDefs, const Clues& colDefs, Grid& grid, bool blank,
                      Index reach, const Checkpoint& checkpoint, Progress& done);

}  // namespace nonogram
