// The scratch space of a line solve: buffers owned by the caller and reused, so that a solve
// allocates nothing once they have grown to the largest line seen. Part of the installed header
// only so that callers can hold one; its members are the line solver's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nonogram {

struct LineScratch {
  std::vector<std::uint64_t> words;   // bit sets over the places of each run, and the cells'
  std::vector<std::size_t> starts;    // the leftmost and then the rightmost start of each run
  std::vector<std::uint64_t> planes;  // the line's White and then its Black cells as bit sets
  std::vector<std::size_t> windows;   // each run's first and then its last word of places
  std::vector<std::size_t> blocks;    // the first run of each block of a line solved in blocks
};

}  // namespace nonogram
