// The leftmost and rightmost placements of a line's runs: cheap bounds on every run's start,
// and what they decide on their own.
#pragma once

#include <cstdint>
#include <span>

#include "solver/Nonogram.h"

namespace nonogram::placement {

// The leftmost placement: starts[j] receives the smallest start that run j (of length
// lengths[j] >= 1) takes in any completion of `line` matching `lengths`. False when no
// completion matches. Time O(n + k) plus the distance the runs are pushed back to cover Black
// cells that a later run could not reach.
bool leftmostStarts(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                    std::span<Index> starts);

// The rightmost placement: starts[j] receives the largest start of run j in any matching
// completion. False when no completion matches.
bool rightmostStarts(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                     std::span<Index> starts);

}  // namespace nonogram::placement
