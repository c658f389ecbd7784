// Every threshold of the solver in one place: what it bounds, its unit, what it was measured on
// and what it gained. None of them changes a result, only which exact path computes it.
#pragma once

#include <cstddef>

namespace nonogram::tuning {

// --- The line solve ---

// Words of 64 places per run that the few-word solve takes whole (one to four): a middle whose
// slack is under 64 * kFewWords goes to it without windows or a mirrored line. Measured on
// picross-cauldron (512 x 512) and shapes 1000 x 1000: the four-word body is as fast as the
// windowed solve from three words on, and it keeps no windows.
inline constexpr std::size_t kFewWords = 4;

// Cells up to which a middle whose places fit in kFewWords words is solved whole, without
// bounding its runs first (a middle whose places fit in one word always is). Measured in
// instructions: up to 512 cells, cauldron 30.80 M -> 29.41 M; up to 1024 cells, shapes 1000 x
// 1000 got worse (43.46 M -> 44.58 M), so the stretches the bounds cut stay the cheaper way there.
inline constexpr std::size_t kWholeFewWordCells = 512;

// Word operations of a line solve between two calls of the checkpoint. A 10 x 200,000 grid
// answers an interrupt within about 33 ms with it; the counting itself is below measurement.
inline constexpr std::size_t kPollWork = std::size_t{1} << 18;

// Words of sets over places that the windowed solve keeps for one pass before it goes in blocks
// of about sqrt(total * words) words (one pass more). A memory bound, not a speed threshold:
// lines of many short runs over wide ranges would otherwise take n * n / 256 words. Below it,
// which every real picture's lines are, no line is solved in blocks.
inline constexpr std::size_t kKeptWords = std::size_t{1} << 15;

// Pushes of a run back that one leftmost or rightmost placement of k runs on n cells may take
// before the bounds are dropped and the whole line goes to the windowed solve: the pushes'
// cost then exceeds the solve's. Set from the cost of each (about 130 instructions a run
// placed against a word operation a place); no real puzzle reaches it, only the hostile inputs.
inline constexpr std::size_t pushBudget(std::size_t k, std::size_t n) {
  return 4 * k + n / 16 + 64;
}

// The same for a line whose runs leave `slack` cells to spare, which is what solveLineCells allows:
// without bounds the windowed solve takes every run's set over all slack + 1 places, k * (slack /
// 64 + 1) words a set, so the placements may push as many times as a quarter of those words on top
// of pushBudget. Long noisy lines, whose runs' ranges are thousands of cells wide, go past
// pushBudget and then lose bounds that save most of the solve: 10 x 200,000 at density 0.5 (three
// rows of ten past it) takes 0.8 of the processor time (paired runs: 18.2 -> 14.5 s, 19.2 ->
// 15.3 s). Counted in 64 bits, at most `limit`.
inline constexpr std::size_t pushBudget(std::size_t k, std::size_t n, std::size_t slack,
                                        std::size_t limit) {
  const unsigned long long words = slack / 64 + 1;
  const unsigned long long budget =
      pushBudget(k, n) + static_cast<unsigned long long>(k) * words / 4;
  return budget < limit ? static_cast<std::size_t>(budget) : limit;
}

// --- Solving a long line's ends alone ---

// Cells at each end of a long line's open part that the grid solver solves alone once a whole
// solve changed nothing farther in; twice, four times ... as far for a line whose changes lay
// that deep, as long as it is long enough for them (the ends alone are sound, not complete, so
// every such line is solved whole again before the grid is done). Measured on noise 0.887 5000 x
// 5000: the solve takes about 0.45 of the time it took before.
inline constexpr std::size_t kEndsReach = 256;

// A part is long enough to take its ends alone when it is at least kEndsFrom * reach cells long
// (and its two short lines together are no longer than the part). Measured on 10 x 50,000 at
// density 0.5: 16.7 G -> 5.6 G instructions; picture puzzles within 0.25 % of their
// instructions, since lines shorter than kEndsFrom * kEndsReach keep none of the bookkeeping.
inline constexpr std::size_t kEndsFrom = 8;

// --- The grid ---

// The longest lines of a grid that is kept as bit planes by rows and by columns (every row and
// every column at most this long); longer grids are kept as cells. Medians of paired runs of
// the whole program: planes up to 256 cells, gargantua 5.49 ms and cauldron 5.85 ms; up to
// 512 cells, 5.41 ms and 5.29 ms (cells only: 5.97 ms and 5.98 ms).
inline constexpr std::size_t kPlaneCells = 512;

// Lines at least this long keep the part their decided ends leave open between solves, and
// later solves gather, solve, compare and write back only that part (20 bytes a line). Shorter
// lines are read in a word or two whole anyway; the threshold itself was not measured.
inline constexpr std::size_t kKeepOpenFrom = 64;

}  // namespace nonogram::tuning
