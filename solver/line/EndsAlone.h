// Line logic on the two ends of a long line alone, with the rest of the line taken as undecided:
// sound, not complete, and far cheaper than the whole line where only its ends still change.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/line/LineSolver.h"
#include "solver/line/OpenPart.h"

namespace nonogram {

// Solving the ends of a line alone (solveMiddleEnds) is worth it, and allowed, on a part of `n`
// cells whose runs leave `slack` cells to spare, for `reach` cells at each end, when the part is
// at least tuning::kEndsFrom * reach cells long and twice reach + slack.
bool endsAloneWorth(Index n, Index slack, Index reach);

// Solves the two ends of the middle of a line alone, each with the runs that can reach it and
// the rest of the line taken as undecided. The middle has `n` cells, holds `runs` (entries at
// least 1) with `slack` cells to spare, and is what the line's decided ends leave, as
// placement::cutDecidedEnds gives it; `left` and `right` are its first and last `reach` cells
// (reach = left.size(), and endsAloneWorth(n, slack, reach)). Writes to `outLeft` and `outRight`
// those cells so solved: every cell it decides there is one that solveLine decides on the
// whole line. `open` receives a part of the middle outside which the cells are decided (the
// ends' cells so solved, and the middle's others as they were), with its runs; NoCompletion
// only where solveLine would fail. `buffer` holds the ends' lines.
LineStatus solveMiddleEnds(std::span<const std::int32_t> runs, Index n, Index slack,
                           std::span<const Cell> left, std::span<const Cell> right,
                           std::span<Cell> outLeft, std::span<Cell> outRight, LineScratch& scratch,
                           const Checkpoint& checkpoint, std::vector<Cell>& buffer, OpenPart& open);

// How solveLineEndsAlone went: the ends alone, the whole line, or no completion.
enum class [[nodiscard]] EndsSolve : std::uint8_t{EndsAlone, Whole, NoCompletion};

// solveMiddleEnds on a whole line: cuts it to its middle and solves the middle's ends alone when
// that is worth it (then EndsAlone, and `open`, if given, receives the part solveMiddleEnds
// gives, in the line's cells), otherwise solves the whole line as solveLineCells does (Whole).
EndsSolve solveLineEndsAlone(std::span<const std::int32_t> definition, std::span<const Cell> line,
                             std::span<Cell> out, LineScratch& scratch,
                             const Checkpoint& checkpoint, Index reach, std::vector<Cell>& buffer,
                             OpenPart* open = nullptr);

}  // namespace nonogram
