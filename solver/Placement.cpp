// The leftmost and rightmost placements of a line's runs.
#include "solver/Placement.h"

#include <algorithm>
#include <cassert>

#include "solver/WordSet.h"

namespace nonogram::placement {

// How it works
// ------------
// Push the runs from the left as far as the cells let them: run j goes to the first start s at
// or after its lower bound where no White cell lies under it and the cell after it is not
// Black (found a word at a time over the line's White and Black cells as bit sets). A Black cell
// left uncovered before s (after the previous run's end) must belong to an earlier run, since run j
// could not take it: run j - 1 then has to end on it or later, which is a new lower bound for run j
// - 1, and the placement goes back one run. A Black cell after the last run sends the last run back
// the same way. Every bound is met by every matching completion, so the starts only grow, never
// past the true leftmost ones; when all cells are covered the placement is itself a completion,
// hence the leftmost one.
//
// Example: definition [1, 2] on UUBUBU (cells 0-5).
//   run 0 at 0; run 1 from 2: cells 2-3 are not White and cell 4 is Black, so it moves to 3,
//   cells 3-4, cell 5 not Black: placed. Cell 2 is Black and uncovered, before run 1's start:
//   run 0 must end at 2 or later, so from 2: at 2, cell 3 not Black. Run 1 from 4: cells 4-5.
//   Leftmost starts 2, 4: the only completion, WWBWBB.
//
// The rightmost placement is the leftmost one of the mirrored line and definition, the cells
// read from the right end.
//
// Pushes can cascade: a Black cell that the last run must take may push every run before it,
// and the next one again. The placement gives up after a number of pushes proportional to the
// line's runs and words, and the line solver then solves the line without bounds.

namespace {

using namespace wordset;

// The line's White and Black cells as bit sets of n cells, read from the left or, when
// Mirrored, from the right: cell i of the mirrored line is cell n - 1 - i. The searches are
// over [from, to) of the cells as read; each answers `to` when nothing is found.
template <bool Mirrored>
struct Cells {
  const Word* white;
  const Word* black;
  Index n;

  // The last member of `bits` in cells [from, to) as read.
  Index lastIn(const Word* bits, Index from, Index to) const {
    if constexpr (Mirrored) {
      const Index found = firstMemberNear(bits, n - to, n - from);
      return found == n - from ? to : n - 1 - found;
    }
    return lastMemberNear(bits, from, to);
  }
  Index lastWhite(Index from, Index to) const { return lastIn(white, from, to); }
  Index lastBlack(Index from, Index to) const { return lastIn(black, from, to); }
  bool isBlack(Index i) const { return testBit(black, Mirrored ? n - 1 - i : i); }
  // The first cell from `from` on that is not Black, or n.
  Index firstNotBlack(Index from) const {
    if constexpr (Mirrored) {
      const Index found = lastNonMember(black, 0, n - from);
      return found == n - from ? n : n - 1 - found;
    }
    return firstNonMember(black, from, n);
  }
};

// The leftmost placement on `cells`; with Mirrored, the runs are read from the end.
template <bool Mirrored>
Bounds placeLeftmost(std::span<const std::int32_t> lengths, const Cells<Mirrored>& cells,
                     std::span<Index> starts, Index pushesLeft) {
  const Index k = lengths.size();
  const Index n = cells.n;
  const auto length = [&](Index run) {
    return static_cast<Index>(Mirrored ? lengths[k - 1 - run] : lengths[run]);
  };
  // The previous start of each run, a lower bound for its next.
  std::fill(starts.begin(), starts.end(), Index{0});

  Index run = 0;
  Index from = 0;      // the lower bound of run's start
  Index gapStart = 0;  // the first cell after the previous run and the cell that follows it
  for (;;) {
    if (run == k) {
      const Index end = k == 0 ? 0 : starts[k - 1] + length(k - 1);
      const Index uncovered = end >= n ? n : cells.lastIn(cells.black, end, n);
      if (uncovered == n) return Bounds::Found;
      if (k == 0) return Bounds::NoCompletion;
      run = k - 1;
      from = uncovered + 1 - length(run);
      gapStart = run == 0 ? 0 : starts[run - 1] + length(run - 1) + 1;
      continue;
    }
    const Index runLength = length(run);
    Index start = std::max(from, starts[run]);
    for (;;) {
      if (start > n || runLength > n - start) return Bounds::NoCompletion;
      const Index end = start + runLength;
      const Index whiteUnder = cells.lastWhite(start, end);
      if (whiteUnder != end) {
        start = whiteUnder + 1;
      } else if (end < n && cells.isBlack(end)) {
        // The run would touch the Black cells after it: it must take them all.
        start = cells.firstNotBlack(end) - runLength;
      } else {
        break;
      }
    }
    // The Black cells between the previous run and this one belong to earlier runs, the last
    // of them to the previous run.
    const Index uncovered = gapStart >= start ? start : cells.lastBlack(gapStart, start);
    if (uncovered != start) {
      if (run == 0) return Bounds::NoCompletion;
      if (pushesLeft-- == 0) return Bounds::TooCostly;
      starts[run] = start;  // a lower bound for its next place
      --run;
      from = uncovered + 1 - length(run);
      gapStart = run == 0 ? 0 : starts[run - 1] + length(run - 1) + 1;
      continue;
    }
    starts[run] = start;
    from = start + runLength + 1;
    gapStart = from;
    ++run;
  }
}

}  // namespace

Bounds runBounds(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                 std::vector<std::uint64_t>& planes, std::span<Index> left, std::span<Index> right,
                 std::optional<Index> pushes) {
  const Index n = line.size();
  const Index k = lengths.size();
  assert(left.size() == k && right.size() == k);
  const Index words = std::max(wordsFor(n), Index{1});
  planes.resize(2 * words + 1);  // and one spare word for reads across a word boundary
  Word* white = planes.data();
  Word* black = white + words;
  cellBits(line, black, white, words);
  if (n == 0) return k == 0 ? Bounds::Found : Bounds::NoCompletion;
  // Pushing runs back can cascade through many runs many times.
  const Index budget = pushes.value_or(pushBudget(k, n));
  const Bounds fromLeft = placeLeftmost(lengths, Cells<false>{white, black, n}, left, budget);
  if (fromLeft != Bounds::Found) return fromLeft;
  const Bounds fromRight = placeLeftmost(lengths, Cells<true>{white, black, n}, right, budget);
  if (fromRight != Bounds::Found) return fromRight;
  // Mirrored run j is run k - 1 - j; a mirrored start s puts the run's end at n - 1 - s.
  std::reverse(right.begin(), right.end());
  for (Index j = 0; j < k; ++j) right[j] = n - right[j] - static_cast<Index>(lengths[j]);
  return Bounds::Found;
}

}  // namespace nonogram::placement
