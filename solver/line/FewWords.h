// The few-word solve: exact line logic on a stretch whose runs' places fit in one to four words
// (its slack is under 64 * tuning::kFewWords), every set over places whole.
#pragma once

#include <cstdint>
#include <span>

#include "solver/Nonogram.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Places.h"

namespace nonogram {

// Exact line logic on a stretch of a line held as cells whose entries are at least 1 and fit it
// with `slack` cells to spare, slack under 64 * tuning::kFewWords. The stretch's cells are read
// from `planes` when it has them. Writes the stretch so decided to `out`.
LineStatus solveFewWords(std::span<const std::int32_t> definition, std::span<const Cell> line,
                         const CellPlanes& planes, std::span<Cell> out, Index slack,
                         LineScratch& scratch, Poll& poll);

// The same on a stretch of `n` cells of a line held as bit sets, from bit planes.first of
// `planes` (which hold one word past the stretch): adds the Unknown cells it decides Black to
// `decidedBlack`, and those it decides White to `decidedWhite`, at the planes' bits.
LineStatus solveFewWordPlanes(std::span<const std::int32_t> runs, Index slack,
                              const CellPlanes& planes, Index n, std::uint64_t* decidedBlack,
                              std::uint64_t* decidedWhite, LineScratch& scratch);

}  // namespace nonogram
