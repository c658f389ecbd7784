// Exact line logic for one line: the pipeline that cuts a line down to what is left to decide
// and hands that to the cheapest exact solve for it.
#include "solver/line/LineSolver.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/bits/CellLayout.h"
#include "solver/bits/WordSet.h"
#include "solver/line/FewWords.h"
#include "solver/line/Placement.h"
#include "solver/line/Stretches.h"

namespace nonogram {

// How a line is solved
// --------------------
// The line is first cut to its middle: its decided ends, up to the last White cell before the
// first Unknown one from each end, hold the definition's first and last runs
// (placement::cutDecidedEnds), and a Black cell at either end of the middle fixes the run that
// starts or ends there (placement::placeEndRuns). A middle without decided cells is decided by the
// overlap of its runs packed to the left and to the right (placement::decideUndecided), at the cost
// of reading it. A middle whose runs' places fit in one word (its slack is under 64), or in up to
// four when it is at most 512 cells long, goes whole to the bit-parallel solve, one to four words
// per run: on such lines the bounds cost about as much as the stretches they cut off. Otherwise
// the middle is bounded: the leftmost and rightmost placements give every run a range of starts
// [left_j, right_j] that holds in every completion. A cell that no run can reach is White; a cell
// that run j covers at both ends of its range is Black. Where run j's latest end comes before
// run j + 1's earliest start (right_j + a_j < left_{j+1}), the cell between is White in every
// completion and the runs on either side cannot meet: the line falls apart into stretches that
// are solved one by one. A run fixed in place (left_j == right_j) is such a stretch of its own.
// A stretch without decided cells needs nothing more: every start in each run's range extends to
// a completion (the other runs packed to the left and the right of it), so the cells the ranges
// reach can be Black, and each cell between two cores can be White. A stretch of one run is
// decided by its White cells alone (below). Only a stretch of several runs holding decided cells
// goes to the bit-parallel solve.
//
// Example (as if the line were too long for one word): definition [2, 1] on UUUUUWUUBU (cells
// 0-9). Leftmost starts 0, 8 (run 1 is pushed onto the Black cell 8); rightmost 3, 8. Run 0
// ends by cell 4, before run 1's earliest start 8: cells 5-7 are White, and the line falls
// apart into cells 0-4 with [2], which hold no decided cell and no core (right 3 is not before
// left end 2), and run 1 fixed at 8. Cell 9 reaches no run. Result: UUUUUWWWBW.
//
// Each step is exact: a cell is decided only when every completion agrees on it, and a line
// fails only when it has no completion. The windowed solve (Windowed.cpp) and the few-word solve
// (FewWords.cpp) each open with how they work.

namespace {

using namespace wordset;

// An empty definition allows only the all-White line.
LineStatus solveWithoutRuns(std::span<const Cell> line, std::span<Cell> out) {
  if (std::find(line.begin(), line.end(), Cell::Black) != line.end()) {
    return LineStatus::NoCompletion;
  }
  std::fill(out.begin(), out.end(), Cell::White);
  return LineStatus::Solved;
}

}  // namespace

void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint) {
  if (solveLineCells(definition, line, out, scratch, checkpoint) == LineStatus::NoCompletion) {
    throw NoSolution();
  }
}

LineStatus solveLineCells(std::span<const std::int32_t> definition, std::span<const Cell> line,
                          std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                          OpenPart* open, Index pushes) {
  OpenPart ignored;
  OpenPart& result = open != nullptr ? *open : ignored;
  if (out.size() != line.size()) {
    throw std::invalid_argument("solveLine: the output line has " + std::to_string(out.size()) +
                                " cells, the line " + std::to_string(line.size()));
  }
  const Index n = line.size();
  const Index k = definition.size();

  if (k == 0) {
    result = {0, 0, 0, 0};
    return solveWithoutRuns(line, out);
  }

  // The entries plus one separator between neighbours must fit; an entry below 1 fails the
  // line whatever the sum.
  const placement::Packed packed = placement::packed(definition);
  if (!placement::runsFit(packed, n)) return LineStatus::NoCompletion;
  const std::uint64_t needed = packed.needed;

  std::optional<OpenPart> middle = placement::cutDecidedEnds(definition, line);
  if (!middle) return LineStatus::NoCompletion;
  if (out.data() != line.data()) {
    std::copy(line.begin(), line.begin() + middle->begin, out.begin());
    std::copy(line.begin() + middle->end, line.end(), out.begin() + middle->end);
  }
  if (!placement::placeEndRuns(definition, line, out, *middle)) return LineStatus::NoCompletion;
  const auto runs = definition.subspan(middle->firstRun, middle->lastRun - middle->firstRun);
  const auto cells = line.subspan(middle->begin, middle->end - middle->begin);
  const auto outCells = out.subspan(middle->begin, cells.size());
  if (runs.empty()) {
    result = {middle->begin, middle->begin, middle->firstRun, middle->firstRun};
    return solveWithoutRuns(cells, outCells);
  }
  // The runs cut off at the ends and their separators taken from the whole: the middle's runs
  // are most of them.
  Index neededHere = static_cast<Index>(needed) - (k - runs.size());
  for (Index j = 0; j < middle->firstRun; ++j) neededHere -= static_cast<Index>(definition[j]);
  for (Index j = middle->lastRun; j < k; ++j) neededHere -= static_cast<Index>(definition[j]);
  if (neededHere > cells.size()) return LineStatus::NoCompletion;
  const Index slack = cells.size() - neededHere;
  if (!placement::hasDecidedCell(cells)) {
    placement::decideUndecided(runs, slack, outCells);
    // Without slack every cell is decided.
    result = slack == 0 ? OpenPart{middle->begin, middle->begin, middle->firstRun, middle->firstRun}
                        : *middle;
    return LineStatus::Solved;
  }
  OpenPart inMiddle;
  if (solveStretches(runs, cells, slack, outCells, scratch, checkpoint, pushes, inMiddle) ==
      LineStatus::NoCompletion) {
    return LineStatus::NoCompletion;
  }
  result = {middle->begin + inMiddle.begin, middle->begin + inMiddle.end,
            middle->firstRun + inMiddle.firstRun, middle->firstRun + inMiddle.lastRun};
  return LineStatus::Solved;
}

LineStatus solveLinePlanes(std::span<const std::int32_t> definition, const std::uint64_t* black,
                           const std::uint64_t* white, OpenPart& part, std::uint64_t* decidedBlack,
                           std::uint64_t* decidedWhite, LineScratch& scratch,
                           std::vector<Cell>& cells) {
  if (!placement::cutDecidedEndsInPlanes(definition, black, white, part)) {
    return LineStatus::NoCompletion;
  }
  const Index n = part.end - part.begin;
  if (n == 0) return LineStatus::Solved;
  if (part.firstRun == part.lastRun) {
    // No run left: every cell White.
    if (firstMember(black, part.begin, part.end) != part.end) return LineStatus::NoCompletion;
    for (Index i = part.begin; i < part.end;) {
      const Index w = i / kWordBits;
      const Index end = std::min(part.end, (w + 1) * kWordBits);
      decidedWhite[w] |= lowMask(end - w * kWordBits) & (~Word{0} << (i % kWordBits)) & ~white[w];
      i = end;
    }
    return LineStatus::Solved;
  }
  const auto runs = definition.subspan(part.firstRun, part.lastRun - part.firstRun);
  Index needed = runs.size() - 1;
  for (const std::int32_t run : runs) needed += static_cast<Index>(run);
  if (needed > n) return LineStatus::NoCompletion;
  const Index slack = n - needed;
  if (slack >= tuning::kFewWords * kWordBits) {
    // Places in more words than the few-word solve takes: the part as cells, to solveLineCells,
    // which bounds its runs and solves the stretches they leave.
    cells.resize(2 * n);
    Cell* const given = cells.data();
    Cell* const solved = given + n;
    layout::planeCells(black, white, part.begin, {given, n});
    if (solveLineCells(runs, {given, n}, {solved, n}, scratch) == LineStatus::NoCompletion) {
      return LineStatus::NoCompletion;
    }
    for (Index i = 0; i < n; ++i) {
      if (solved[i] == given[i]) continue;
      const Index at = part.begin + i;
      Word* const plane = solved[i] == Cell::Black ? decidedBlack : decidedWhite;
      plane[at / kWordBits] |= Word{1} << (at % kWordBits);
    }
    return LineStatus::Solved;
  }
  return solveFewWordPlanes(runs, slack, {white, black, part.begin}, n, decidedBlack, decidedWhite,
                            scratch);
}

}  // namespace nonogram
