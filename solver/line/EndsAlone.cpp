// Line logic on the two ends of a long line alone, with the rest of the line taken as undecided.
#include "solver/line/EndsAlone.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Placement.h"

namespace nonogram {

// Why
// ---
// On a big grid that line logic decides only slowly (random pictures just dense enough that
// it still stalls), a line is solved dozens of times, each solve reading the whole undecided
// stretch of thousands of cells in its middle, while what it decides lies a few dozen cells
// from the ends of that stretch: decided cells spread inwards from the grid's edges. Solving
// only the ends costs a few hundred cells a solve instead.
//
// How
// ---
// Take the line's middle as placement::cutDecidedEnds leaves it: N cells and runs a_0..a_{k-1}
// with `slack` cells to spare, every completion of the line being the decided ends joined to a
// completion of the middle. For the left end's first `reach` cells, let J be the first run that
// the runs before it, packed, keep out of them: a_0 + 1 + ... + a_{J-1} + 1 >= reach. In every
// completion run J starts at reach or later, so the first `reach` cells hold only runs 0..J-1,
// and since runs J..k-1 need the cells after them, runs 0..J-1 lie within the first
// m = a_0 + 1 + ... + a_{J-1} + 1 - 1 + slack cells. So every completion of the middle, cut to
// its first m cells, is a completion of runs 0..J-1 on a line of m cells whose first `reach`
// cells are the middle's and the rest Unknown. Line logic on that short line can only decide
// fewer cells than on the whole: each cell it decides among the first `reach` is decided on the
// whole line too, and when it finds no completion, the whole line has none. The right end is
// the same, mirrored.
//
// Each end's decided cells as solved, from the line's end up to the last White one before an
// Unknown one, hold the end's first (last) runs: they are cut off the part of the middle that
// the solve leaves open.
//
// So this solve is sound but not complete: it may leave undecided a cell that the whole solve
// would decide (one that depends on cells deeper in the line). The grid solver uses it on lines
// whose last whole solve decided cells only near their ends, and solves each such line whole
// once more before it stops, so that the grid reaches the same fixpoint.
//
// Example (as if the line were long enough for it): definition [2, 1, 3, 1] on the 14 cells
// B?????????????, reach 3. Slack 14 - 10 = 4. The first run is 3 cells packed, so J = 1 and the
// left line is [2] on 2 + 4 = 6 cells B?????: cell 1 is Black and cell 2 is White, both decided
// on the whole line too, and the part left open starts at cell 3 with run 1. From the right,
// run 3 packed takes 2 cells, run 2 with it 6: the right line is [3, 1] on 5 + 4 = 9 cells,
// undecided, which decides nothing in its last 3 cells.

bool endsAloneWorth(Index n, Index slack, Index reach) {
  // The ends' lines take reach + slack cells each, or a few more: they must not take more than
  // the middle. They hold only the runs near the ends, so they cost much less than the middle
  // even where the slack is a good part of it.
  // Written so that nothing wraps around, whatever the slack.
  return reach > 0 && slack > 0 && n / tuning::kEndsFrom >= reach && slack <= n / 2 &&
         n / 2 - slack >= reach;
}

LineStatus solveMiddleEnds(std::span<const std::int32_t> runs, Index n, Index slack,
                           std::span<const Cell> left, std::span<const Cell> right,
                           std::span<Cell> outLeft, std::span<Cell> outRight, LineScratch& scratch,
                           const Checkpoint& checkpoint, std::vector<Cell>& buffer,
                           OpenPart& open) {
  const Index reach = left.size();
  const Index k = runs.size();
  assert(right.size() == reach && outLeft.size() == reach && outRight.size() == reach);
  assert(k > 0 && endsAloneWorth(n, slack, reach));
  // Runs [0, leftRuns) may reach the first `reach` cells, and runs [rightRuns, k) the last: the
  // runs packed take more than `reach` cells, so both counts stop within the runs.
  Index leftRuns = 0;
  Index leftCells = slack - 1;
  while (leftCells + 1 - slack < reach) leftCells += static_cast<Index>(runs[leftRuns++]) + 1;
  Index rightRuns = k;
  Index rightCells = slack - 1;
  while (rightCells + 1 - slack < reach) rightCells += static_cast<Index>(runs[--rightRuns]) + 1;

  const Index longer = std::max(leftCells, rightCells);
  buffer.resize(2 * longer + reach + 1);
  Cell* relaxed = buffer.data();
  Cell* solved = relaxed + longer;
  // An end as solved, followed (left) or preceded (right) by an Unknown cell: its decided cells
  // from the line's end on, up to the last White one, hold its first (last) runs, which
  // placement::cutDecidedEnds finds.
  Cell* end = solved + longer;
  OpenPart middle{0, n, 0, k};

  std::copy(left.begin(), left.end(), relaxed);
  std::fill(relaxed + reach, relaxed + leftCells, Cell::Unknown);
  if (solveLineCells(runs.first(leftRuns), {relaxed, leftCells}, {solved, leftCells}, scratch,
                     checkpoint) == LineStatus::NoCompletion) {
    return LineStatus::NoCompletion;
  }
  std::copy(solved, solved + reach, outLeft.begin());
  std::copy(solved, solved + reach, end);
  end[reach] = Cell::Unknown;
  if (const auto cut = placement::cutDecidedEnds(runs.first(leftRuns), {end, reach + 1})) {
    middle.begin = cut->begin;
    middle.firstRun = cut->firstRun;
  }

  const Index rightFrom = rightCells - reach;
  std::fill(relaxed, relaxed + rightFrom, Cell::Unknown);
  std::copy(right.begin(), right.end(), relaxed + rightFrom);
  if (solveLineCells(runs.subspan(rightRuns), {relaxed, rightCells}, {solved, rightCells}, scratch,
                     checkpoint) == LineStatus::NoCompletion) {
    return LineStatus::NoCompletion;
  }
  std::copy(solved + rightFrom, solved + rightCells, outRight.begin());
  end[0] = Cell::Unknown;
  std::copy(solved + rightFrom, solved + rightCells, end + 1);
  if (const auto cut = placement::cutDecidedEnds(runs.subspan(rightRuns), {end, reach + 1})) {
    middle.end = n - (reach + 1 - cut->end);
    middle.lastRun = rightRuns + cut->lastRun;
  }
  // Every completion has runs [0, firstRun) before `begin` and [lastRun, k) from `end` on.
  if (middle.firstRun > middle.lastRun) return LineStatus::NoCompletion;
  open = middle;
  return LineStatus::Solved;
}

EndsSolve solveLineEndsAlone(std::span<const std::int32_t> definition, std::span<const Cell> line,
                             std::span<Cell> out, LineScratch& scratch,
                             const Checkpoint& checkpoint, Index reach, std::vector<Cell>& buffer,
                             OpenPart* open) {
  const Index n = line.size();
  const auto whole = [&] {
    return solveLineCells(definition, line, out, scratch, checkpoint, open) == LineStatus::Solved
               ? EndsSolve::Whole
               : EndsSolve::NoCompletion;
  };
  if (definition.empty() || out.size() != n) return whole();
  // Failures, and lines without undecided cells, are left to the whole solve.
  const placement::Packed packed = placement::packed(definition);
  if (!placement::runsFit(packed, n)) return whole();
  const std::optional<OpenPart> middle = placement::cutDecidedEnds(definition, line);
  if (!middle || middle->firstRun == middle->lastRun) return whole();
  const auto runs = definition.subspan(middle->firstRun, middle->lastRun - middle->firstRun);
  const Index cellsHere = middle->end - middle->begin;
  const std::uint64_t neededHere = placement::packed(runs).needed;
  if (neededHere > cellsHere) return whole();
  const Index slack = cellsHere - static_cast<Index>(neededHere);
  if (!endsAloneWorth(cellsHere, slack, reach)) return whole();
  if (out.data() != line.data()) std::copy(line.begin(), line.end(), out.begin());
  const auto cells = line.subspan(middle->begin, cellsHere);
  const auto outCells = out.subspan(middle->begin, cellsHere);
  // The ends are read before they are written, through a copy when solving in place.
  std::vector<Cell> ends(cells.begin(), cells.begin() + reach);
  ends.insert(ends.end(), cells.end() - reach, cells.end());
  OpenPart inMiddle;
  if (solveMiddleEnds(runs, cellsHere, slack, {ends.data(), reach}, {ends.data() + reach, reach},
                      outCells.first(reach), outCells.last(reach), scratch, checkpoint, buffer,
                      inMiddle) == LineStatus::NoCompletion) {
    return EndsSolve::NoCompletion;
  }
  if (open) {
    *open = {middle->begin + inMiddle.begin, middle->begin + inMiddle.end,
             middle->firstRun + inMiddle.firstRun, middle->firstRun + inMiddle.lastRun};
  }
  return EndsSolve::EndsAlone;
}

}  // namespace nonogram
