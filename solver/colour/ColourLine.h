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

// solveColourLineCells keeping at most about `keptCounts` counts of forward rows at once (or
// 2 sqrt(k) rows when fewer do not fit): the answer is the same whatever the bound.
ColourStatus solveColourLineKeeping(std::span<const ColourEntry> definition,
                                    std::span<const Colours> line, std::span<Colours> out,
                                    ColourScratch& scratch, const Checkpoint& checkpoint,
                                    std::size_t keptCounts);

}  // namespace nonogram
