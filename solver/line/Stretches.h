// A line's middle bounded by its runs' leftmost and rightmost placements, cut where the bounds
// part it, and solved stretch by stretch; and the solve of one such stretch.
#pragma once

#include <cstdint>
#include <span>

#include "solver/Nonogram.h"
#include "solver/line/LineSolver.h"
#include "solver/line/OpenPart.h"
#include "solver/line/Places.h"

namespace nonogram {

// Exact line logic on a stretch of a line that its runs' bounds do not cut further: the
// definition's entries are all at least 1 and fit the stretch with `slack` cells to spare.
// `left` and `right` bound each run's start in the stretch, or are empty when unknown. The
// few-word solve takes a stretch whose places fit in tuning::kFewWords words, the windowed solve
// any other.
LineStatus solveStretch(std::span<const std::int32_t> definition, std::span<const Cell> line,
                        Index slack, const CellPlanes& planes, std::span<Cell> out,
                        std::span<const Index> left, std::span<const Index> right,
                        LineScratch& scratch, Poll& poll);

// A line cut to its middle, whose runs fit it with `slack` cells to spare and which holds a
// decided cell: bounded, cut into stretches and solved stretch by stretch (a middle whose
// places fit in few words unless `pushes` is given, or whose bounds would take more than
// `pushes` pushes, whole).
// `result` receives a part of the result outside which every cell is decided: the stretches
// from the first to the last that is not a run fixed in place, with their runs.
LineStatus solveStretches(std::span<const std::int32_t> definition, std::span<const Cell> line,
                          Index slack, std::span<Cell> out, LineScratch& scratch,
                          const Checkpoint& checkpoint, Index pushes, OpenPart& result);

}  // namespace nonogram
