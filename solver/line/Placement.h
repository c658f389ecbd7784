// The leftmost and rightmost placements of a line's runs: cheap bounds on every run's start,
// from which the line solver cuts a line and decides what they decide on their own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "solver/Nonogram.h"
#include "solver/line/OpenPart.h"

namespace nonogram::placement {

// The cells a definition's runs take with one White cell between neighbours (64 bits, so that
// entries near 2^31 cannot overflow), and whether every entry is at least 1; when it is,
// `longest` is at least the longest entry (and below twice it). One pass without early exits,
// which the compiler can vectorise: an entry below 1 is the one whose value less one, as an
// unsigned number, has its top bit set, so the bitwise or of those tells, and for entries of 1
// or more the or is at least the largest of them.
struct Packed {
  std::uint64_t needed;
  bool positive;
  Index longest;
};

inline Packed packed(std::span<const std::int32_t> lengths) {
  std::uint64_t needed = lengths.empty() ? 0 : lengths.size() - 1;
  std::uint32_t lessOne = 0;
  for (const std::int32_t entry : lengths) {
    lessOne |= static_cast<std::uint32_t>(entry) - 1;
    needed += static_cast<std::uint32_t>(entry);
  }
  const bool positive = lengths.empty() || (lessOne >> 31) == 0;
  return {needed, positive, lengths.empty() ? 0 : Index{lessOne} + 1};
}

// Whether runs of `packed` can lie on a line of `length` cells at all, the first thing every
// line solve asks: every entry at least 1, and the entries with one separator between
// neighbours no longer than the line.
inline bool runsFit(const Packed& packed, Index length) {
  return packed.positive && packed.needed <= length;
}

enum class Bounds { Found, NoCompletion, TooCostly };

// The pushes a placement allows when not told: tuning::pushBudget. A plain number rather than an
// empty std::optional, which costs a store-forwarding stall on every call of a short line.
inline constexpr Index kBudgetPushes = ~Index{0};

// Bounds every run of `lengths` (entries at least 1) on `line`: left[j] and right[j] receive
// the smallest and the largest start that run j takes in any completion matching `lengths`.
// NoCompletion when no completion matches; TooCostly (and the bounds unset) when a placement
// took more than `pushes` pushes of a run back (tuning::pushBudget(k, n) for kBudgetPushes). On
// return,
// `planes` begins with the line's cells as bit sets of wordset::wordsFor(n) words each: the
// White cells, then the Black cells.
// Time O(k + n / 16) word operations.
Bounds runBounds(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                 std::vector<std::uint64_t>& planes, std::span<Index> left, std::span<Index> right,
                 Index pushes = kBudgetPushes);

// Cuts off the decided ends of `line` under `lengths` (entries at least 1): from each end, the
// cells up to the last White cell before the first Unknown one, whose runs must be the
// definition's first (last) ones. Nothing when they are not, so that no completion matches.
// A line without Unknown cells leaves an empty middle, and no run for it when it matches.
// Time O(k + cells cut off).
std::optional<OpenPart> cutDecidedEnds(std::span<const std::int32_t> lengths,
                                       std::span<const Cell> line);

// cutDecidedEnds on a line held as bit sets, cell i Black when bit i of `black` is set and
// White when bit i of `white` is (each holding one word past the part), within `part`: its
// cells before it are White or the line's start, those after it White or the line's end, and
// the cells outside it are decided and hold exactly the runs outside [firstRun, lastRun).
// Narrows `part` to what its own decided ends leave; a part without Unknown cells becomes
// empty, and without runs. False when no completion matches. Time O(k + words cut off).
bool cutDecidedEndsInPlanes(std::span<const std::int32_t> lengths, const std::uint64_t* black,
                            const std::uint64_t* white, OpenPart& part);

// Widens `middle`, as cutDecidedEnds left it on `line`, by the runs that its ends fix: a middle
// that starts with a Black cell (after a White cell or the line's start) starts with its first
// run, which covers that run's length from there and is followed by a White cell; the same at
// its end. Writes the cells so decided to `out` (which holds the line's other cells, and may be
// the line itself) and cuts the decided ends of what is left again. False when no completion
// matches. Time O(k + cells placed or cut off).
bool placeEndRuns(std::span<const std::int32_t> lengths, std::span<const Cell> line,
                  std::span<Cell> out, OpenPart& middle);

// Whether `line` holds a Black or a White cell, read 32 cells at a time.
bool hasDecidedCell(std::span<const Cell> line);

// Calls decide(from, to, colour) for each stretch of cells [from, to) that line logic decides on
// a line of `n` cells without decided cells under `lengths` (entries at least 1 that fit the line
// with `slack` cells to spare; `longest` at least the longest entry). Without runs every cell is
// White; with no slack every cell is decided, in order: the runs packed, one White cell between
// neighbours. Otherwise the runs longer than the slack are Black where they cover the same cells
// packed to the left and to the right: the last length - slack cells of each packed to the left.
// Time O(k) calls, none when no run is longer than the slack.
template <class Decide>
void forEachOverlap(std::span<const std::int32_t> lengths, Index n, Index slack, Index longest,
                    const Decide& decide) {
  if (lengths.empty()) {
    decide(Index{0}, n, Cell::White);
    return;
  }
  Index start = 0;
  if (slack == 0) {
    for (const std::int32_t entry : lengths) {
      const auto length = static_cast<Index>(entry);
      decide(start, start + length, Cell::Black);
      start += length;
      if (start < n) decide(start, start + 1, Cell::White);
      start += 1;
    }
    return;
  }
  if (longest <= slack) return;
  for (const std::int32_t entry : lengths) {
    const auto length = static_cast<Index>(entry);
    if (length > slack) decide(start + slack, start + length, Cell::Black);
    start += length + 1;
  }
}

// What line logic decides on a line of out.size() cells without decided cells under `lengths`
// (entries at least 1 that fit the line with `slack` cells to spare: out.size() - slack is
// their sum plus k - 1), written to `out`: the cells that every run covers both packed to the
// left and packed to the right are Black; with no slack, every cell is decided. An empty
// definition makes every cell White. Time O(k + n / 8).
void decideUndecided(std::span<const std::int32_t> lengths, Index slack, std::span<Cell> out);

}  // namespace nonogram::placement
