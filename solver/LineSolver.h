// The line solver's internal entry, with the knob that the tests turn to force its rarer path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "solver/Nonogram.h"

namespace nonogram {

// solveLine, with at most `pushes` pushes of a run back allowed to each placement that bounds
// the runs (placement::pushBudget when not given); past them the whole line goes to the
// bit-parallel solve without bounds.
void solveLineWithPushes(std::span<const std::int32_t> definition, std::span<const Cell> line,
                         std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                         std::optional<Index> pushes);

}  // namespace nonogram
