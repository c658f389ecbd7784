// The grid solver's internal entry, with the knob that the tests turn to reach its rarer path.
#pragma once

#include "solver/Nonogram.h"

namespace nonogram {

// How far from the ends of its open part the cells a line's whole solve decided may lie for its
// next solves to take its ends alone (solveEnds), and how far those reach in; twice, four times
// ... as far for a line whose changes lay that deep, as long as it is long enough for them.
inline constexpr Index kEndsReach = 256;

// solveGrid, with `reach` for kEndsReach, and the grid kept as cells whatever its size (as a
// grid with longer lines is).
Grid solveGridReaching(const Clues& rowDefs, const Clues& colDefs, Grid grid, Index reach,
                       const Checkpoint& checkpoint = {}, Progress* progress = nullptr);

}  // namespace nonogram
