// The grid solver's internal entry, with the knob that the tests turn to reach its rarer path.
#pragma once

#include "solver/Nonogram.h"

namespace nonogram {

// solveGrid, with `reach` for tuning::kEndsReach, and the grid kept as cells whatever its size (as
// a grid with longer lines is).
Grid solveGridReaching(const Clues& rowDefs, const Clues& colDefs, Grid grid, Index reach,
                       const Checkpoint& checkpoint = {}, Progress* progress = nullptr);

}  // namespace nonogram
