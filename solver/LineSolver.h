// The line solver's internal entry, with the knob that the tests turn to force its rarer path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// Solves the two ends of a long line alone: the first and the last `reach` cells of the middle
// that its decided ends leave, each with the runs that can reach it and the rest of the line
// taken as undecided. Every cell it decides is one that solveLine decides, and it throws
// NoSolution only when solveLine would. Returns false when it solved only the ends (then
// `open`, if given, receives the middle, as solveLineWithPushes gives it), and true when it
// solved the whole line instead, as solveLineWithPushes does: on a line shorter than
// kEndsFrom * reach cells, or whose ends would cost about as much as the whole. `buffer` holds
// the ends' lines.
inline constexpr Index kEndsFrom = 8;
bool solveLineEnds(std::span<const std::int32_t> definition, std::span<const Cell> line,
                   std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                   Index reach, std::vector<Cell>& buffer, placement::Middle* open = nullptr);

}  // namespace nonogram
