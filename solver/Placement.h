// The leftmost and rightmost placements of a line's runs: cheap bounds on every run's start,
// from which the line solver cuts a line and decides what they decide on their own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "solver/Nonogram.h"

namespace nonogram::placement {

enum class Bounds { Found, NoCompletion, TooCostly };

// Bounds every run of `lengths` (entries at least 1) on `line`: left[j] and right[j] receive
// the smallest and the largest start that run j takes in any completion matching `lengths`.
// NoCompletion when no completion matches; TooCostly (and the bounds unset) when a placement
// took more than `pushes` pushes of a run back, pushBudget(k, n) unless given. On return,
// `planes` begins with the line's cells as bit sets of wordset::wordsFor(n) words each: the
// White cells, then the Black cells.
// Time O(k + n / 16) word operations.
Bounds runBounds(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                 std::vector<std::uint64_t>& planes, std::span<Index> left, std::span<Index> right,
                 std::optional<Index> pushes = std::nullopt);

// The pushes a placement of k runs on n cells may take before the bit-parallel solve of the
// whole line is the cheaper way.
inline Index pushBudget(Index k, Index n) { return 4 * k + n / 16 + 64; }

}  // namespace nonogram::placement
