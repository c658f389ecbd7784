// The leftmost and rightmost placements of a line's runs.
#include "solver/Placement.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace nonogram::placement {

// How it works
// ------------
// Push the runs from the left as far as the cells let them: run j goes to the first start s at
// or after its lower bound where no White cell lies under it and the cell after it is not
// Black. A Black cell left uncovered before s (after the previous run's end) must belong to an
// earlier run, since run j could not take it: run j - 1 then has to end on it or later, which
// is a new lower bound for run j - 1, and the placement goes back one run. A Black cell after
// the last run sends the last run back the same way. Every bound is met by every matching
// completion, so the starts only grow, never past the true leftmost ones; when all cells are
// covered the placement is itself a completion, hence the leftmost one.
//
// Example: definition [1, 2] on UUBUBU (cells 0-5).
//   run 0 at 0; run 1 from 2: cells 2-3 are not White and cell 4 is Black, so it moves to 3,
//   cells 3-4, cell 5 not Black: placed. Cell 2 is Black and uncovered, before run 1's start:
//   run 0 must end at 2 or later, so from 2: at 2, cell 3 not Black. Run 1 from 4: cells 4-5.
//   Leftmost starts 2, 4: the only completion, WWBWBB.
//
// The rightmost placement is the leftmost one of the mirrored line and definition.

namespace {

template <bool Mirrored>
bool placeLeftmost(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                   std::span<Index> starts) {
  const Index n = line.size();
  const Index k = lengths.size();
  assert(starts.size() == k);
  const auto cell = [&](Index i) { return Mirrored ? line[n - 1 - i] : line[i]; };
  const auto length = [&](Index run) {
    return static_cast<Index>(Mirrored ? lengths[k - 1 - run] : lengths[run]);
  };
  // The previous start of each run, a lower bound for its next.
  for (Index& start : starts) start = 0;

  Index run = 0;
  Index from = 0;  // the lower bound of run's start
  for (;;) {
    if (run == k) {
      Index black = k == 0 ? 0 : starts[k - 1] + length(k - 1);
      while (black < n && cell(black) != Cell::Black) ++black;
      if (black == n) return true;
      if (k == 0) return false;
      run = k - 1;
      from = black + 1 - length(run);
      continue;
    }
    const Index runLength = length(run);
    Index start = std::max(from, starts[run]);
    Index clear = start;  // cells [start, clear) are not White
    for (;;) {
      if (start > n || runLength > n - start) return false;
      while (clear < start + runLength) {
        if (cell(clear) == Cell::White) {
          start = clear + 1;
          if (start > n || runLength > n - start) return false;
        }
        ++clear;
      }
      if (start + runLength < n && cell(start + runLength) == Cell::Black) {
        ++start;
        continue;
      }
      break;
    }
    // A Black cell between the previous run and this one belongs to an earlier run.
    Index black = run == 0 ? 0 : starts[run - 1] + length(run - 1) + 1;
    while (black < start && cell(black) != Cell::Black) ++black;
    if (black < start) {
      if (run == 0) return false;
      --run;
      from = black + 1 - length(run);
      continue;
    }
    starts[run] = start;
    from = start + runLength + 1;
    ++run;
  }
}

}  // namespace

bool leftmostStarts(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                    std::span<Index> starts) {
  return placeLeftmost<false>(lengths, line, starts);
}

bool rightmostStarts(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                     std::span<Index> starts) {
  if (!placeLeftmost<true>(lengths, line, starts)) return false;
  // Mirrored run j is run k - 1 - j; a mirrored start s puts the run's end at n - 1 - s.
  const Index n = line.size();
  const Index k = lengths.size();
  for (Index j = 0; j < k / 2; ++j) std::swap(starts[j], starts[k - 1 - j]);
  for (Index j = 0; j < k; ++j) starts[j] = n - starts[j] - static_cast<Index>(lengths[j]);
  return true;
}

}  // namespace nonogram::placement
