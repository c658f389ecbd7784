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
// bit-parallel solve without bounds.
void solveLineWithPushes(std::span<const std::int32_t> definition, std::span<const Cell> line,
                         std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                         std::optional<Index> pushes);

// Bounds on the starts of a line's runs that a caller keeps from one solve of the line to the
// next: run j of the definition starts at left[j] or later and at right[j] or earlier in every
// completion, counted in cells from `origin` (cell 0 of the line solved is cell `origin` there).
// Null when the caller keeps none.
struct KeptBounds {
  std::uint32_t* left = nullptr;
  std::uint32_t* right = nullptr;
  Index origin = 0;
};

// solveLineWithPushes, the runs' bounds found from `kept` on rather than from the line's ends,
// and written back to it where they are found. `kept` must hold for the line: the widest
// bounds (0 and the line's end), or those that a solve of the line wrote back when it had at
// most the line's decided cells. They stay so: a run outside the part that the solve bounds is
// already in place. When the line is solved, `open` (if given) receives a part of the result
// that holds its Unknown cells: the cells [begin, end) and the runs [firstRun, lastRun), the
// cells before it White or the line's start, those after it White or the line's end, and
// every cell outside it decided and holding exactly the other runs. Not always the narrowest.
void solveLineWithBounds(std::span<const std::int32_t> definition, std::span<const Cell> line,
                         std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                         KeptBounds kept, std::optional<Index> pushes = std::nullopt,
                         placement::Middle* open = nullptr);

}  // namespace nonogram
