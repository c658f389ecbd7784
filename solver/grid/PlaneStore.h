// The grid solver over a grid kept as bit planes, for grids whose lines are short enough.
#pragma once

#include "solver/Nonogram.h"

namespace nonogram {

// Whether a grid of `rows` x `cols` cells is solved as bit sets: it has cells, and no line
// longer than tuning::kPlaneCells.
bool planesFit(Index rows, Index cols);

// Row and column passes of line logic on `grid` (whose shape planesFit, and which matches the
// definitions), until nothing changes, as solveGrid does; `blank` tells that it has no decided
// cell. Counts in `done` the lines solved and the cells decided. Throws NoSolution when a line
// has no completion on the way.
void solveGridInPlanes(const Clues& rowDefs, const Clues& colDefs, Grid& grid, bool blank,
                       const Checkpoint& checkpoint, Progress& done);

}  // namespace nonogram
