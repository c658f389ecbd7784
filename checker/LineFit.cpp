// Dynamic programming over the runs and the cells of a line.
//
// After the first j runs, gap[i] says that cells 0 .. i - 1 can hold exactly those runs with
// cell i - 1 White (or i = 0 before any run), so that run j + 1 may start at cell i; end[e] says
// that run j can end just before cell e. Run j of length L ends at e when cells e - L .. e - 1
// hold no White and gap[e - L] held after run j - 1; gap[i] holds when cell i - 1 is not Black
// and run j ended at i - 1 or gap[i - 1] holds. The line fits when, after the last run, gap[n]
// or end[n] holds. Clue [2] on 4 cells with cell 1 Black and cell 3 White: run 1 can end at 2
// (cells 0-1) or 3 (cells 1-2); gap[3] and gap[4] hold after an end at 2 or 3, so it fits.
#include "checker/LineFit.h"

#include <bit>
#include <cassert>

namespace checker {

namespace {

// The same, one position at a time: for lines of 64 cells, whose positions 0 .. 64 do not fit
// in a word.
bool fitsSlowly(std::span<const std::int32_t> clue, unsigned n, std::uint64_t black,
                std::uint64_t white) {
  const auto isBlack = [&](unsigned i) { return (black >> i & 1) != 0; };
  const auto isWhite = [&](unsigned i) { return (white >> i & 1) != 0; };
  bool gap[65];
  bool end[65];
  gap[0] = true;
  end[0] = false;
  for (unsigned i = 1; i <= n; ++i) {
    gap[i] = gap[i - 1] && !isBlack(i - 1);
    end[i] = false;
  }
  for (const std::int32_t entry : clue) {
    if (entry <= 0 || static_cast<std::uint64_t>(entry) > n) return false;
    const auto run = static_cast<unsigned>(entry);
    unsigned open = 0;  // the first cell after the last White cell seen
    end[0] = false;
    for (unsigned e = 1; e <= n; ++e) {
      if (isWhite(e - 1)) open = e;
      end[e] = e >= run && e - run >= open && gap[e - run];
    }
    gap[0] = false;
    for (unsigned i = 1; i <= n; ++i) gap[i] = !isBlack(i - 1) && (end[i - 1] || gap[i - 1]);
  }
  return gap[n] || end[n];
}

}  // namespace

bool fits(std::span<const std::int32_t> clue, nonogram::Index length, std::uint64_t black,
          std::uint64_t white) {
  assert(length <= 64);
  const auto n = static_cast<unsigned>(length);
  if (n == 64) return fitsSlowly(clue, n, black, white);
  // Shorter lines: positions 0 .. n as the bits of one word.
  const std::uint64_t cells = (std::uint64_t{1} << n) - 1;
  const std::uint64_t open = ~white & cells;  // cells that may be Black
  const std::uint64_t afterOpen = (~black & cells)
                                  << 1;  // positions i whose cell i - 1 may be White
  const unsigned firstBlack = black == 0 ? n : static_cast<unsigned>(std::countr_zero(black));
  std::uint64_t gap = firstBlack == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << firstBlack) - 1;
  std::uint64_t end = 0;
  for (const std::int32_t entry : clue) {
    if (entry <= 0 || static_cast<std::uint64_t>(entry) > n) return false;
    const auto run = static_cast<unsigned>(entry);
    // starts: bit s when cells s .. s + run - 1 may all be Black (doubling the window).
    std::uint64_t starts = open;
    unsigned window = 1;
    while (2 * window <= run) {
      starts &= starts >> window;
      window *= 2;
    }
    if (window < run) starts &= starts >> (run - window);
    end = (gap & starts) << run;
    // Each end, then every following position while the cells between may be White: adding
    // the seeds to the mask carries through each stretch of it from its lowest seed.
    const std::uint64_t seeds = (end << 1) & afterOpen;
    gap = afterOpen & (((afterOpen + seeds) ^ afterOpen) | seeds);
  }
  return ((gap | end) >> n & 1) != 0;
}

}  // namespace checker
