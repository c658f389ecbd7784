// The windowed solve: exact line logic on a stretch of any width, each run's set over its places
// kept as the window of words that the bounds leave it.
#pragma once

#include <cstdint>
#include <span>

#include "solver/Nonogram.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Places.h"

namespace nonogram {

// The words [first, last] of a set over d.
struct Window {
  Index first;
  Index last;
  Index size() const { return last - first + 1; }
};

// The runs of a stretch and the words their sets take: run j's places lie in the words
// [runFirst[j], runLast[j]] of the `words` words over [0, slack].
struct Runs {
  std::span<const std::int32_t> lengths;
  const Index* runFirst;
  const Index* runLast;
  Index words;

  Index count() const { return lengths.size(); }
  Index length(Index j) const { return static_cast<Index>(lengths[j]); }
  Window run(Index j) const { return {runFirst[j], runLast[j]}; }
  Window gap(Index j) const {
    return {j == 0 ? 0 : runFirst[j - 1], j == count() ? words - 1 : runLast[j]};
  }
};

// Exact line logic on a stretch of a line that its runs' bounds do not cut further, with the
// runs' windows given: the stretch's entries are at least 1 and fit it with `slack` cells to
// spare. Writes the stretch so decided to `out`.
LineStatus solveWindowed(const Runs& runs, std::span<const Cell> line, const CellPlanes& planes,
                         std::span<Cell> out, Index slack, LineScratch& scratch, Poll& poll);

}  // namespace nonogram
