// What line logic decides on a line none of whose cells is decided, for both grid stores.
#pragma once

#include <cstdint>
#include <span>

#include "solver/Nonogram.h"
#include "solver/line/Placement.h"

namespace nonogram {

// Calls decide(from, to, cell) for each stretch of cells that line logic decides on a line of
// `length` cells without decided cells under `definition`, whose runs fit it (placement::runsFit of
// `packed`): what follows from the definition alone, as placement::forEachOverlap tells. Returns
// whether the line is left with one completion, and so nothing open (no runs, or no slack).
template <class Decide>
bool decideBlankLine(std::span<const std::int32_t> definition, Index length,
                     const placement::Packed& packed, const Decide& decide) {
  const Index slack = length - static_cast<Index>(packed.needed);
  placement::forEachOverlap(definition, length, slack, packed.longest, decide);
  return definition.empty() || slack == 0;
}

}  // namespace nonogram
