// The line solver's internal entry, with the knob that the tests turn to force its rarer path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "solver/Nonogram.h"
#include "solver/Placement.h"

namespace nonogram {

// solveLine, with at most `pushes` pushes of a run back allowed to each placement that bounds
// the runs (placement::pushBudget when not given); past them the whole line goes to the
// bit-parallel solve without bounds. When the line is solved, `open` (if given) receives a
// part of the result that holds its Unknown cells: the cells [begin, end) and the runs
// [firstRun, lastRun), the cells before it White or the line's start, those after it White or
// the line's end, and every cell outside it decided and holding exactly the other runs. Not
// always the narrowest such part.
void solveLineWithPushes(std::span<const std::int32_t> definition, std::span<const Cell> line,
                         std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                         std::optional<Index> pushes, placement::Middle* open = nullptr);

}  // namespace nonogram
