// The colour line solve with its memory bound given, so that tests can reach the path that goes
// in blocks of runs on short lines.
#pragma once

#include <cstddef>
#include <span>

#include "solver/Colour.h"

namespace nonogram {

// Counts kept for the forward rows of one line before it goes in blocks: 16 MiB. A memory bound
// rather than a speed threshold; no real picture's line comes near it.
inline constexpr std::size_t kColourKeptCounts = std::size_t{1} << 22;

// solveColourLineCells by reachability alone, for one colour too, keeping at most about
// `keptCounts` counts of forward rows at once (or 2 sqrt(k) rows when fewer do not fit): the
// answer is the same whatever the bound.
ColourStatus solveColourLineKeeping(std::span<const ColourEntry> definition,
                                    std::span<const Colours> line, std::span<Colours> out,
                                    ColourScratch& scratch, const Checkpoint& checkpoint,
                                    std::size_t keptCounts);

// The cells [begin, end) and the runs [firstRun, lastRun) of a line that a solve may still
// change: every cell outside is decided and holds exactly the other runs, and the cells next to
// the part are empty (or the line's ends).
struct ColourPart {
  Index begin = 0;
  Index end = 0;
  Index firstRun = 0;
  Index lastRun = 0;
};

// solveColourLineCells on the cells of `part` alone, with its runs, writing only those cells of
// `out`; the answer inside the part is that of the whole line. A line of one colour narrows
// `part` to what its black-and-white solve leaves open; others keep it.
ColourStatus solveColourLinePart(std::span<const ColourEntry> definition,
                                 std::span<const Colours> line, std::span<Colours> out,
                                 ColourScratch& scratch, const Checkpoint& checkpoint,
                                 ColourPart& part);

}  // namespace nonogram
