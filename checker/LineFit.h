// Whether a short line can still match its clue, without the cost of an exception: the searches
// ask this far more often than the answer is yes.
#pragma once

#include <cstdint>
#include <span>

#include "solver/Nonogram.h"

namespace checker {

// Whether some filling of a line of `length` cells (at most 64) matches `clue` and agrees with
// the cells already decided: `black` and `white` hold them as bit sets, cell i at bit i.
bool fits(std::span<const std::int32_t> clue, nonogram::Index length, std::uint64_t black,
          std::uint64_t white);

}  // namespace checker
