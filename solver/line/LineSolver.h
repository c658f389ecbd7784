// The line solver's internal entry, with the knob that the tests turn to force its rarer path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/line/Placement.h"

namespace nonogram {

// solveLine, with at most `pushes` pushes of a run back allowed to each placement that bounds
// the runs (tuning::pushBudget when not given); past them the whole line goes to the
// bit-parallel solve without bounds. When the line is solved, `open` (if given) receives a
// part of the result that holds its Unknown cells: the cells [begin, end) and the runs
// [firstRun, lastRun), the cells before it White or the line's start, those after it White or
// the line's end, and every cell outside it decided and holding exactly the other runs. Not
// always the narrowest such part.
void solveLineWithPushes(std::span<const std::int32_t> definition, std::span<const Cell> line,
                         std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                         std::optional<Index> pushes, placement::Middle* open = nullptr);

// Line logic on a line of at most tuning::kPlaneCells cells held as bit sets: cell i is Black when
// bit i of `black` is set, White when bit i of `white` is (each holding one word past the line).
// The entries of `definition` are at least 1 and fit the line. `part` is a part of the line
// that holds its Unknown cells, as placement::cutDecidedEndsInPlanes takes it (the whole line
// with all its runs will do); it is narrowed to the part left once the decided ends are cut
// off. Adds the Unknown cells that every completion makes Black to `decidedBlack`, and those
// it makes White to `decidedWhite`, at the same bits; they must hold the line's words. A part
// whose runs' places take more than tuning::kFewWords words is solved as cells, in `cells`. Throws
// NoSolution when no completion matches.
void solveLineInPlanes(std::span<const std::int32_t> definition, const std::uint64_t* black,
                       const std::uint64_t* white, placement::Middle& part,
                       std::uint64_t* decidedBlack, std::uint64_t* decidedWhite,
                       LineScratch& scratch, std::vector<Cell>& cells);

// Solving the ends of a line alone (solveEnds) is worth it, and allowed, on a part of `n` cells
// whose runs leave `slack` cells to spare, for `reach` cells at each end, when the part is at
// least tuning::kEndsFrom * reach cells long and twice reach + slack.
bool endsAloneWorth(Index n, Index slack, Index reach);

// Solves the two ends of the middle of a line alone, each with the runs that can reach it and
// the rest of the line taken as undecided. The middle has `n` cells, holds `runs` (entries at
// least 1) with `slack` cells to spare, and is what the line's decided ends leave, as
// placement::cutDecidedEnds gives it; `left` and `right` are its first and last `reach` cells
// (reach = left.size(), and endsAloneWorth(n, slack, reach)). Writes to `outLeft` and `outRight`
// those cells so solved: every cell it decides there is one that solveLine decides on the
// whole line. Returns a part of the middle outside which the cells are decided (the ends'
// cells so solved, and the middle's others as they were), with its runs, as a middle; throws
// NoSolution only where solveLine would. `buffer` holds the ends' lines.
placement::Middle solveEnds(std::span<const std::int32_t> runs, Index n, Index slack,
                            std::span<const Cell> left, std::span<const Cell> right,
                            std::span<Cell> outLeft, std::span<Cell> outRight, LineScratch& scratch,
                            const Checkpoint& checkpoint, std::vector<Cell>& buffer);

// solveEnds on a whole line: cuts it to its middle and solves the middle's ends alone when that
// is worth it (then returns false, and `open`, if given, receives the part solveEnds gives, in
// the line's cells), otherwise solves the whole line as solveLineWithPushes does and returns
// true.
bool solveLineEnds(std::span<const std::int32_t> definition, std::span<const Cell> line,
                   std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                   Index reach, std::vector<Cell>& buffer, placement::Middle* open = nullptr);

}  // namespace nonogram
