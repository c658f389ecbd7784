// A line's middle bounded by its runs' leftmost and rightmost placements, cut where the bounds
// part it, and solved stretch by stretch.
#include "solver/line/Stretches.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "solver/Tuning.h"
#include "solver/bits/WordSet.h"
#include "solver/line/FewWords.h"
#include "solver/line/Placement.h"
#include "solver/line/Windowed.h"

namespace nonogram {

using namespace wordset;

// Exact line logic on a stretch of a line that its runs' bounds do not cut further: the
// definition's entries are all at least 1 and fit the stretch with `slack` cells to spare.
// `left` and `right` bound each run's start in the stretch, or are empty when unknown.
LineStatus solveStretch(std::span<const std::int32_t> definition, std::span<const Cell> line,
                        Index slack, const CellPlanes& planes, std::span<Cell> out,
                        std::span<const Index> left, std::span<const Index> right,
                        LineScratch& scratch, Poll& poll) {
  const Index k = definition.size();
  assert(k > 0 && slack <= line.size());
  const Index words = wordsFor(slack + 1);
  // Up to four words a set, every set whole; beyond, each run's window of words.
  if (words <= tuning::kFewWords) {
    return solveFewWords(definition, line, planes, out, slack, scratch, poll);
  }

  // Each run's window: its d = start + 1 - lo_j, in words.
  auto& windows = scratch.windows;
  windows.resize(2 * k);
  Index lo = 1;
  for (Index j = 0; j < k; ++j) {
    const bool bounded = !left.empty();
    windows[j] = bounded ? (left[j] + 1 - lo) / kWordBits : 0;
    windows[k + j] = bounded ? (right[j] + 1 - lo) / kWordBits : words - 1;
    assert(!bounded || (left[j] + 1 >= lo && right[j] + 1 - lo <= slack));
    lo += static_cast<Index>(definition[j]) + 1;
  }
  const Runs runs{definition, windows.data(), windows.data() + k, words};
  return solveWindowed(runs, line, planes, out, slack, scratch, poll);
}

LineStatus solveStretches(std::span<const std::int32_t> definition, std::span<const Cell> line,
                          Index slack, std::span<Cell> out, LineScratch& scratch,
                          const Checkpoint& checkpoint, Index pushes, OpenPart& result) {
  const Index n = line.size();
  const Index k = definition.size();
  const OpenPart whole{0, n, 0, k};
  Poll poll{&checkpoint};
  // A line whose runs' places fit in one word (it fits in one word with its padding, or its
  // slack is under 64) is solved whole, one word per run: the bounds would cost about as much
  // as the stretches they cut off, or more (measured on real pictures, whose lines mostly have
  // such slack). So is a line of up to 512 cells whose places fit in four words: on longer
  // ones the stretches the bounds leave are the cheaper way (measured on a 200 and a 512 cells
  // wide picture and on 1000 x 1000 shapes).
  const bool oneWord = n + 2 <= kWordBits || slack < kWordBits;
  const bool fewWordsShortLine =
      slack < tuning::kFewWords * kWordBits && n <= tuning::kWholeFewWordCells;
  if ((oneWord || fewWordsShortLine) && pushes == placement::kBudgetPushes) {
    result = whole;
    return solveStretch(definition, line, slack, {}, out, {}, {}, scratch, poll);
  }
  scratch.starts.resize(2 * k);
  const std::span<Index> left(scratch.starts.data(), k);
  const std::span<Index> right(scratch.starts.data() + k, k);
  // The placements may push runs back for as long as the solve without bounds would cost more.
  const Index budget = pushes == placement::kBudgetPushes
                           ? tuning::pushBudget(k, n, slack, placement::kBudgetPushes - 1)
                           : pushes;
  const placement::Bounds bounds =
      placement::runBounds(definition, line, scratch.planes, left, right, budget);
  if (bounds == placement::Bounds::NoCompletion) return LineStatus::NoCompletion;
  if (bounds == placement::Bounds::TooCostly) {
    result = whole;
    return solveStretch(definition, line, slack, {}, out, {}, {}, scratch, poll);
  }
  const Index planeWords = std::max(wordsFor(n), Index{1});
  const Word* white = scratch.planes.data();
  const Word* black = white + planeWords;
  const auto length = [&](Index run) { return static_cast<Index>(definition[run]); };

  Index whiteFrom = 0;        // the end of the previous stretch: cells from here on reach no run
  OpenPart open{n, n, k, k};  // empty until a stretch is not a fixed run
  for (Index first = 0; first < k;) {
    Index last = first;
    while (last + 1 < k && right[last] + length(last) >= left[last + 1]) ++last;
    const Index begin = left[first];
    const Index end = right[last] + length(last);
    std::fill(out.begin() + whiteFrom, out.begin() + begin, Cell::White);
    const auto cells = line.subspan(begin, end - begin);
    const auto outCells = out.subspan(begin, end - begin);
    const bool fixed = first == last && left[first] == right[first];
    if (!fixed) {
      if (open.firstRun == k) {
        open.begin = begin;
        open.firstRun = first;
      }
      open.end = end;
      open.lastRun = last + 1;
    }
    if (fixed) {
      std::fill(outCells.begin(), outCells.end(), Cell::Black);
    } else if (firstMember(white, begin, end) == end && firstMember(black, begin, end) == end) {
      std::fill(outCells.begin(), outCells.end(), Cell::Unknown);
      for (Index run = first; run <= last; ++run) {
        if (right[run] < left[run] + length(run)) {
          std::fill(out.begin() + right[run], out.begin() + left[run] + length(run), Cell::Black);
        }
      }
    } else if (first == last) {
      // One run: it covers every Black cell of the stretch from its leftmost start and from its
      // rightmost, so from any start between where no White cell lies under it. Between White
      // cells, a piece shorter than the run is White; the cells it covers from both ends are
      // Black.
      if (out.data() != line.data()) std::copy(cells.begin(), cells.end(), outCells.begin());
      const Index runLength = length(first);
      for (Index piece = begin; piece < end;) {
        const Index pieceEnd = firstMember(white, piece, end);
        if (pieceEnd - piece < runLength) {
          std::fill(out.begin() + piece, out.begin() + pieceEnd, Cell::White);
        }
        piece = pieceEnd + 1;
      }
      if (right[first] < begin + runLength) {
        std::fill(out.begin() + right[first], out.begin() + begin + runLength, Cell::Black);
      }
    } else {
      const Index runs = last - first + 1;
      Index needed = runs - 1;
      for (Index run = first; run <= last; ++run) {
        left[run] -= begin;
        right[run] -= begin;
        needed += length(run);
      }
      if (solveStretch(definition.subspan(first, runs), cells, cells.size() - needed,
                       {white, black, begin}, outCells, left.subspan(first, runs),
                       right.subspan(first, runs), scratch, poll) == LineStatus::NoCompletion) {
        return LineStatus::NoCompletion;
      }
    }
    whiteFrom = end;
    first = last + 1;
  }
  std::fill(out.begin() + whiteFrom, out.end(), Cell::White);
  result = open;
  return LineStatus::Solved;
}

}  // namespace nonogram
