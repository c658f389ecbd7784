// The few-word solve: exact line logic on a stretch whose runs' places fit in one to four words
// (its slack is under 64 * tuning::kFewWords), every set over places whole.
#pragma once

#include <cassert>
#include <cstdint>
#include <iterator>
#include <span>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/line/LineSolver.h"
#include "solver/line/Places.h"

namespace nonogram {

// Exact line logic on a stretch of a line held as cells whose entries are at least 1 and fit it
// with `slack` cells to spare, slack under 64 * kWords but not under 64 * (kWords - 1). The
// stretch's cells are read from `planes` when it has them. Writes the stretch so decided to
// `out`. Instantiated for one to four words.
template <Index kWords>
LineStatus solveCellsInWords(std::span<const std::int32_t> definition, std::span<const Cell> line,
                             const CellPlanes& planes, std::span<Cell> out, Index slack,
                             LineScratch& scratch, Poll& poll);

// The same on a stretch of `n` cells of a line held as bit sets, from bit planes.first of
// `planes` (which hold one word past the stretch): adds the Unknown cells it decides Black to
// `decidedBlack`, and those it decides White to `decidedWhite`, at the planes' bits.
template <Index kWords>
LineStatus solvePlanesInWords(std::span<const std::int32_t> runs, Index slack,
                              const CellPlanes& planes, Index n, std::uint64_t* decidedBlack,
                              std::uint64_t* decidedWhite, LineScratch& scratch);

// solveCellsInWords for any slack under 64 * tuning::kFewWords, picked from a table by its words.
inline LineStatus solveFewWords(std::span<const std::int32_t> definition,
                                std::span<const Cell> line, const CellPlanes& planes,
                                std::span<Cell> out, Index slack, LineScratch& scratch,
                                Poll& poll) {
  using Solve = LineStatus (*)(std::span<const std::int32_t>, std::span<const Cell>,
                               const CellPlanes&, std::span<Cell>, Index, LineScratch&, Poll&);
  constexpr Solve kSolve[] = {solveCellsInWords<1>, solveCellsInWords<2>, solveCellsInWords<3>,
                              solveCellsInWords<4>};
  static_assert(std::size(kSolve) == tuning::kFewWords);
  assert(slack < tuning::kFewWords * wordset::kWordBits);
  return kSolve[slack / wordset::kWordBits](definition, line, planes, out, slack, scratch, poll);
}

// solvePlanesInWords for any slack under 64 * tuning::kFewWords, picked the same way.
inline LineStatus solveFewWordPlanes(std::span<const std::int32_t> runs, Index slack,
                                     const CellPlanes& planes, Index n, std::uint64_t* decidedBlack,
                                     std::uint64_t* decidedWhite, LineScratch& scratch) {
  using Solve = LineStatus (*)(std::span<const std::int32_t>, Index, const CellPlanes&, Index,
                               std::uint64_t*, std::uint64_t*, LineScratch&);
  constexpr Solve kSolve[] = {solvePlanesInWords<1>, solvePlanesInWords<2>, solvePlanesInWords<3>,
                              solvePlanesInWords<4>};
  static_assert(std::size(kSolve) == tuning::kFewWords);
  assert(slack < tuning::kFewWords * wordset::kWordBits);
  return kSolve[slack / wordset::kWordBits](runs, slack, planes, n, decidedBlack, decidedWhite,
                                            scratch);
}

}  // namespace nonogram
