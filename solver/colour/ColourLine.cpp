// Exact line logic for one colour line: which places of each run, and which empty cells between
// runs, some completion uses, by reachability from either end over the runs' places.
#include "solver/colour/ColourLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "solver/Colour.h"
#include "solver/Tuning.h"
#include "solver/line/LineSolver.h"
#include "solver/line/OpenPart.h"

namespace nonogram {

// How a colour line is solved
// ---------------------------
// Cost: for n cells, k runs and slack s (n less the cells the runs need packed to the left,
// with one empty cell between neighbours of one colour), about n + 3 k (s + 1) steps and
// 4 k (s + 1) bytes; the number of colours does not enter. Lines whose k (s + 1) exceeds
// kColourKeptCounts keep only about 2 sqrt(k) rows of counts and compute the forward rows twice.
//
// Run j (length L_j, colour c_j) can only start at p_j + t for t in 0..s, where p_j is its start
// with every run packed to the left; its places are t. Two tables over places decide the line:
//   forward  F_j(t): runs 0..j fit the cells up to run j's end with run j at t, the cells
//            before run 0 and between the runs able to be empty;
//   backward B_j(t): runs j..k-1 fit the cells from run j's start on, in the same way.
// F_j(t) needs run j's cells able to take c_j (a streak of c_j-able cells reaching L_j) and an
// open place t' <= t of run j - 1 whose end lies in the stretch of cells able to be empty that
// ends at run j's start. Both bounds are places of run j - 1, so with F_{j-1} kept as prefix
// counts the test is one subtraction. B_j is the mirror image. Run j at t belongs to some
// completion exactly when F_j(t) and B_j(t): its cells can be c_j. A cell between run j - 1 and
// run j can be empty exactly when an open forward place of run j - 1 ends at or before it with
// only emptiable cells between, and an open backward place of run j starts after it likewise.
// The line has no completion when the last run has no place open both ways. Each forward row
// is computed from the first open place of the row before it on, and each backward row only
// between the first and last open places of its forward row, so that a line whose decided
// cells pin its runs costs less than the bound.
//
// Example: runs [2a, 1a, 1b] on 6 cells of which cell 4 must be b, the rest open. Packed to the
// left the runs start at 0, 3 and 4 (2a and 1a need an empty cell between, 1a and 1b do not);
// slack 1. Forward: 2a at 0 or 1; 1a at 3 after 2a at 0 (at 4 it would be b); 1b at 4 right
// after 1a, not at 5, which would leave cell 4 empty. Backward: 1b at 4 or 5; 1a at 3, since 1b
// can start at 4; 2a at 0 only, since at 1 it ends at 3 with no cell left before 1a. Open both
// ways: 2a at 0, 1a at 3, 1b at 4, and the line is decided: aa-ab-.

namespace {

// The geometry of the runs: where each starts packed to the left, and the slack.
struct Layout {
  std::span<const ColourEntry> runs;
  std::span<const Colours> cells;
  std::size_t n = 0;
  std::size_t k = 0;
  std::size_t slack = 0;
  std::size_t row = 0;  // counts a row: slack + 2
  const std::uint32_t* emptyFrom = nullptr;
  const std::uint32_t* emptyTo = nullptr;
  std::vector<std::size_t>* packed = nullptr;

  std::size_t start(std::size_t j) const { return (*packed)[j]; }
  std::size_t length(std::size_t j) const { return static_cast<std::size_t>(runs[j].length); }
  Colours bit(std::size_t j) const { return colourBit(runs[j].colour); }
  // One empty cell after run j before run j + 1 when both have one colour.
  std::size_t gapAfter(std::size_t j) const {
    return j + 1 < k && runs[j].colour == runs[j + 1].colour ? 1 : 0;
  }
};

// Whether counts row `r` has an open place in [low, high] (high may be below low).
bool anyOpen(const std::uint32_t* r, std::size_t low, std::size_t high) {
  return low <= high && r[high + 1] != r[low];
}

// The open places [first, last] of a counts row; first > last when it has none. The counts
// never fall, so both are found by bisection.
std::pair<std::size_t, std::size_t> openRange(const std::uint32_t* row, std::size_t slack) {
  const std::uint32_t* end = row + slack + 2;
  const auto first = static_cast<std::size_t>(std::upper_bound(row, end, 0U) - row);
  if (first == slack + 2) return {1, 0};
  const auto last = static_cast<std::size_t>(std::lower_bound(row, end, row[slack + 1]) - row);
  return {first - 1, last - 1};
}

// The forward row of run j as prefix counts (out[t] open places before t), from run j - 1's
// (`previous`, unused for run 0). Run j cannot start before run j - 1's first open place, so
// the places before it are closed without a look at the cells.
void forwardRow(const Layout& lay, std::size_t j, const std::uint32_t* previous,
                std::uint32_t* out) {
  const std::size_t lo = lay.start(j);
  const std::size_t len = lay.length(j);
  const Colours bit = lay.bit(j);
  // Run j - 1 ends at base + t' for its place t'.
  const std::size_t base = j == 0 ? 0 : lo - lay.gapAfter(j - 1);
  std::size_t from = 0;
  if (j > 0) {
    const auto [first, last] = openRange(previous, lay.slack);
    if (first > last) {
      std::fill(out, out + lay.slack + 2, 0U);
      return;
    }
    from = first;
  }
  std::fill(out, out + from + 1, 0U);
  std::size_t streak = 0;
  for (std::size_t i = lo + from; i < lo + lay.slack + len; ++i) {
    streak = (lay.cells[i] & bit) != 0 ? streak + 1 : 0;
    if (i + 1 < lo + from + len) continue;
    const std::size_t t = i + 1 - lo - len;
    const std::size_t s = lo + t;
    bool open = streak >= len;
    if (open) {
      if (j == 0) {
        open = lay.emptyTo[0] >= s;
      } else {
        const std::size_t emptyFrom = lay.emptyFrom[s];
        open = anyOpen(previous, emptyFrom > base ? emptyFrom - base : 0, t);
      }
    }
    out[t + 1] = out[t] + (open ? 1 : 0);
  }
}

// The backward row of run j, from run j + 1's (`next`, unused for the last run), at the places
// open in run j's forward row `forward` alone: a place open backward but not forward is in no
// completion, and no place of run j - 1 in a completion needs it.
void backwardRow(const Layout& lay, std::size_t j, const std::uint32_t* next,
                 const std::uint32_t* forward, std::uint32_t* out) {
  const std::size_t lo = lay.start(j);
  const std::size_t len = lay.length(j);
  const Colours bit = lay.bit(j);
  const auto [first, last] = openRange(forward, lay.slack);
  if (first > last) {
    std::fill(out, out + lay.slack + 2, 0U);
    return;
  }
  std::fill(out, out + first + 1, 0U);
  std::size_t streak = 0;
  for (std::size_t i = lo + first; i < lo + last + len; ++i) {
    streak = (lay.cells[i] & bit) != 0 ? streak + 1 : 0;
    if (i + 1 < lo + first + len) continue;
    const std::size_t t = i + 1 - lo - len;
    const std::size_t end = lo + t + len;
    bool open = streak >= len;
    if (open) {
      const std::size_t reach = lay.emptyTo[end];
      if (j + 1 == lay.k) {
        open = reach >= lay.n;
      } else {
        const std::size_t nextLo = lay.start(j + 1);
        open = reach >= nextLo && anyOpen(next, t, std::min(reach - nextLo, lay.slack));
      }
    }
    out[t + 1] = out[t] + (open ? 1 : 0);
  }
  std::fill(out + last + 2, out + lay.slack + 2, out[last + 1]);
}

// Adds c_j to the cells of run j's places open both ways; whether there was one.
bool markRun(const Layout& lay, std::size_t j, const std::uint32_t* fw, const std::uint32_t* bw,
             Colours* possible) {
  const std::size_t lo = lay.start(j);
  const std::size_t len = lay.length(j);
  const Colours bit = lay.bit(j);
  std::size_t covered = lo;
  bool any = false;
  for (std::size_t t = 0; t <= lay.slack; ++t) {
    if (fw[t + 1] == fw[t] || bw[t + 1] == bw[t]) continue;
    any = true;
    const std::size_t s = lo + t;
    for (std::size_t i = std::max(s, covered); i < s + len; ++i) possible[i] |= bit;
    covered = s + len;
  }
  return any;
}

// Marks empty the cells between run g - 1 and run g (before run 0 for g = 0, after the last for
// g = k) that some completion leaves empty: `fw` is run g - 1's forward row, `bw` run g's
// backward row.
void markGap(const Layout& lay, std::size_t g, const std::uint32_t* fw, const std::uint32_t* bw,
             Colours* possible) {
  const std::size_t first = g == 0 ? 0 : lay.start(g - 1) + lay.length(g - 1);
  const std::size_t last = g == lay.k ? lay.n : lay.start(g) + lay.slack;  // past the gap
  // Only cells at or after run g - 1's first open end and before run g's last open start.
  std::size_t from = first;
  std::size_t to = last;
  if (g > 0) {
    const auto [open, close] = openRange(fw, lay.slack);
    if (open > close) return;
    from = first + open;
  }
  if (g < lay.k) {
    const auto [open, close] = openRange(bw, lay.slack);
    if (open > close) return;
    to = lay.start(g) + close;
  }
  for (std::size_t i = from; i < to; ++i) {
    if ((possible[i] & kEmptyColour) != 0) continue;
    bool left = false;
    if (g == 0) {
      left = lay.emptyTo[0] > i;
    } else {
      const std::size_t from = lay.emptyFrom[i + 1];
      left = anyOpen(fw, from > first ? from - first : 0, std::min(i - first, lay.slack));
    }
    if (!left) continue;
    const std::size_t reach = lay.emptyTo[i + 1];
    bool right = false;
    if (g == lay.k) {
      right = reach >= lay.n;
    } else {
      const std::size_t lo = lay.start(g);
      right =
          reach >= lo && anyOpen(bw, i + 1 > lo ? i + 1 - lo : 0, std::min(reach - lo, lay.slack));
    }
    if (right) possible[i] |= kEmptyColour;
  }
}

// A line whose runs all have colour `colour` as a black-and-white line: the colour Black, empty
// White, cells that allow both Unknown; the black-and-white solve decides it with its own
// bit-parallel machinery. Other colours of the cells drop out, as no completion uses them.
ColourStatus solveOneColour(std::span<const ColourEntry> definition, std::span<const Colours> line,
                            std::span<Colours> out, ColourScratch& scratch,
                            const Checkpoint& checkpoint, int colour, OpenPart* open = nullptr) {
  const Colours bit = colourBit(colour);
  scratch.lengths.clear();
  for (const ColourEntry& entry : definition) scratch.lengths.push_back(entry.length);
  scratch.cells.resize(line.size());
  // Without branches: empty alone 1, the colour alone 2, both 3, which are White, Black and
  // Unknown (2, 1, 0) counted down from 3; neither is 0.
  bool none = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Colours cell = line[i];
    const auto both = static_cast<unsigned>((cell & kEmptyColour) | (((cell >> colour) & 1U) << 1));
    none |= both == 0;
    scratch.cells[i] = static_cast<Cell>(3U - both);
  }
  if (none) return ColourStatus::NoCompletion;
  if (solveLineCells(scratch.lengths, scratch.cells, scratch.cells, scratch.blackAndWhite,
                     checkpoint, open) == LineStatus::NoCompletion) {
    return ColourStatus::NoCompletion;
  }
  const Colours asColours[] = {bit | kEmptyColour, bit, kEmptyColour};  // by Cell
  for (std::size_t i = 0; i < line.size(); ++i) {
    out[i] = asColours[static_cast<std::size_t>(scratch.cells[i])];
  }
  return ColourStatus::Solved;
}

// Cuts off the decided ends of `part` (whose cells `cells` a solve has just decided as far as
// line logic goes), up to the last empty cell before the first undecided one from either end.
// Every completion agrees with a decided cell, so the runs of such an end are the part's first
// (or last) runs in every completion, and the cut leaves an empty cell next to the part.
void narrowPart(std::span<const Colours> cells, ColourPart& part) {
  const auto decided = [](Colours cell) { return (cell & (cell - 1)) == 0; };
  const auto startsRun = [&](std::size_t i) {
    return cells[i] != kEmptyColour && (i == 0 || cells[i - 1] != cells[i]);
  };
  std::size_t cut = 0;
  std::size_t runs = 0;
  std::size_t runsBeforeCut = 0;
  for (std::size_t i = 0; i < cells.size() && decided(cells[i]); ++i) {
    if (startsRun(i)) ++runs;
    if (cells[i] == kEmptyColour) {
      cut = i + 1;
      runsBeforeCut = runs;
    }
  }
  if (cut == cells.size()) {
    part = {part.begin + cut, part.begin + cut, part.firstRun + runsBeforeCut,
            part.firstRun + runsBeforeCut};
    return;
  }
  std::size_t end = cells.size();
  std::size_t runsAfter = 0;
  runs = 0;
  for (std::size_t i = cells.size(); i-- > cut && decided(cells[i]);) {
    // A run seen from the right starts where the cell after it differs.
    if (cells[i] != kEmptyColour && (i + 1 == cells.size() || cells[i + 1] != cells[i])) ++runs;
    if (cells[i] == kEmptyColour) {
      end = i;
      runsAfter = runs;
    }
  }
  part = {part.begin + cut, part.begin + end, part.firstRun + runsBeforeCut,
          part.lastRun - runsAfter};
}

// Refuses an output line of another length and colours beyond 1 to 63.
void checkEntries(std::span<const ColourEntry> definition, std::span<const Colours> line,
                  std::span<Colours> out) {
  if (out.size() != line.size()) {
    throw std::invalid_argument("solveColourLine: the output line has " +
                                std::to_string(out.size()) + " cells, the line " +
                                std::to_string(line.size()));
  }
  for (std::size_t j = 0; j < definition.size(); ++j) {
    const int colour = definition[j].colour;
    if (colour < 1 || colour > kMaxColour) {
      throw std::invalid_argument("solveColourLine: entry " + std::to_string(j + 1) +
                                  " has colour " + std::to_string(colour) +
                                  "; colours are 1 to 63");
    }
  }
}

// Calls the checkpoint after every kPollWork steps or so.
struct Poll {
  const Checkpoint& checkpoint;
  std::size_t work = 0;
  void add(std::size_t steps) {
    work += steps;
    if (work < tuning::kPollWork) return;
    work = 0;
    if (checkpoint) checkpoint();
  }
};

}  // namespace

ColourStatus solveColourLineCells(std::span<const ColourEntry> definition,
                                  std::span<const Colours> line, std::span<Colours> out,
                                  ColourScratch& scratch, const Checkpoint& checkpoint) {
  checkEntries(definition, line, out);
  const bool oneColour =
      !definition.empty() &&
      std::all_of(definition.begin(), definition.end(), [&](const ColourEntry& entry) {
        return entry.colour == definition.front().colour;
      });
  if (oneColour) {
    return solveOneColour(definition, line, out, scratch, checkpoint, definition.front().colour);
  }
  return solveColourLineKeeping(definition, line, out, scratch, checkpoint, kColourKeptCounts);
}

ColourStatus solveColourLineKeeping(std::span<const ColourEntry> definition,
                                    std::span<const Colours> line, std::span<Colours> out,
                                    ColourScratch& scratch, const Checkpoint& checkpoint,
                                    std::size_t keptCounts) {
  checkEntries(definition, line, out);
  const std::size_t n = line.size();
  if (n >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::invalid_argument("solveColourLine: a line of " + std::to_string(n) +
                                " cells; at most 4294967294");
  }
  const std::size_t k = definition.size();
  if (k == 0) {
    for (const Colours cell : line) {
      if ((cell & kEmptyColour) == 0) return ColourStatus::NoCompletion;
    }
    std::fill(out.begin(), out.end(), kEmptyColour);
    return ColourStatus::Solved;
  }

  // Where each run starts packed to the left; the sum stays below 2^63 with entries below 2^31.
  std::vector<std::size_t>& packed = scratch.starts;
  packed.resize(k);
  std::uint64_t needed = 0;
  for (std::size_t j = 0; j < k; ++j) {
    if (definition[j].length <= 0) return ColourStatus::NoCompletion;
    packed[j] = static_cast<std::size_t>(std::min<std::uint64_t>(needed, n));
    needed += static_cast<std::uint64_t>(definition[j].length);
    if (j + 1 < k && definition[j].colour == definition[j + 1].colour) ++needed;
  }
  if (needed > n) return ColourStatus::NoCompletion;

  scratch.emptyFrom.resize(n + 1);
  scratch.emptyTo.resize(n + 1);
  std::uint32_t* emptyFrom = scratch.emptyFrom.data();
  std::uint32_t* emptyTo = scratch.emptyTo.data();
  emptyFrom[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    emptyFrom[i + 1] =
        (line[i] & kEmptyColour) != 0 ? emptyFrom[i] : static_cast<std::uint32_t>(i + 1);
  }
  emptyTo[n] = static_cast<std::uint32_t>(n);
  for (std::size_t i = n; i-- > 0;) {
    emptyTo[i] = (line[i] & kEmptyColour) != 0 ? emptyTo[i + 1] : static_cast<std::uint32_t>(i);
  }

  Layout lay;
  lay.runs = definition;
  lay.cells = line;
  lay.n = n;
  lay.k = k;
  lay.slack = n - static_cast<std::size_t>(needed);
  lay.row = lay.slack + 2;
  lay.emptyFrom = emptyFrom;
  lay.emptyTo = emptyTo;
  lay.packed = &packed;

  // Blocks of runs whose forward rows are kept at once; the row before each block is kept from
  // a first forward pass when there is more than one.
  std::size_t block = k;
  if (k > keptCounts / lay.row) {
    block = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(k))));
  }
  const std::size_t blocks = (k + block - 1) / block;
  scratch.forward.resize(block * lay.row);
  scratch.backward.resize(2 * lay.row);
  Poll poll{checkpoint};
  if (blocks > 1) {
    scratch.kept.resize(blocks * lay.row);
    std::uint32_t* rolling = scratch.forward.data();
    for (std::size_t j = 0; j < k; ++j) {
      std::uint32_t* row = rolling + (j % 2) * lay.row;
      forwardRow(lay, j, rolling + ((j + 1) % 2) * lay.row, row);
      if ((j + 1) % block == 0 && j + 1 < k) {
        std::copy(row, row + lay.row, scratch.kept.data() + ((j + 1) / block) * lay.row);
      }
      poll.add(lay.row);
    }
  }

  scratch.possible.assign(n, 0);
  Colours* possible = scratch.possible.data();
  std::uint32_t* backward = scratch.backward.data();
  for (std::size_t m = blocks; m-- > 0;) {
    const std::size_t first = m * block;
    const std::size_t end = std::min(k, first + block);
    std::uint32_t* rows = scratch.forward.data();
    for (std::size_t j = first; j < end; ++j) {
      const std::uint32_t* previous =
          j == first ? scratch.kept.data() + m * lay.row : rows + (j - 1 - first) * lay.row;
      forwardRow(lay, j, j == 0 ? nullptr : previous, rows + (j - first) * lay.row);
      poll.add(lay.row);
    }
    for (std::size_t j = end; j-- > first;) {
      std::uint32_t* bw = backward + (j % 2) * lay.row;
      const std::uint32_t* next = backward + ((j + 1) % 2) * lay.row;
      const std::uint32_t* fw = rows + (j - first) * lay.row;
      backwardRow(lay, j, j + 1 == k ? nullptr : next, fw, bw);
      if (!markRun(lay, j, fw, bw, possible)) return ColourStatus::NoCompletion;
      markGap(lay, j + 1, fw, j + 1 == k ? nullptr : next, possible);
      poll.add(3 * lay.row);
    }
  }
  markGap(lay, 0, nullptr, backward, possible);

  for (std::size_t i = 0; i < n; ++i) out[i] = line[i] & possible[i];
  return ColourStatus::Solved;
}

ColourStatus solveColourLinePart(std::span<const ColourEntry> definition,
                                 std::span<const Colours> line, std::span<Colours> out,
                                 ColourScratch& scratch, const Checkpoint& checkpoint,
                                 ColourPart& part) {
  checkEntries(definition, line, out);
  const auto runs = definition.subspan(part.firstRun, part.lastRun - part.firstRun);
  const auto cells = line.subspan(part.begin, part.end - part.begin);
  const auto outCells = out.subspan(part.begin, part.end - part.begin);
  const bool oneColour =
      !definition.empty() &&
      std::all_of(definition.begin(), definition.end(), [&](const ColourEntry& entry) {
        return entry.colour == definition.front().colour;
      });
  if (!oneColour) {
    if (solveColourLineKeeping(runs, cells, outCells, scratch, checkpoint, kColourKeptCounts) ==
        ColourStatus::NoCompletion) {
      return ColourStatus::NoCompletion;
    }
    narrowPart(outCells, part);
    return ColourStatus::Solved;
  }
  OpenPart open;
  if (solveOneColour(runs, cells, outCells, scratch, checkpoint, definition.front().colour,
                     &open) == ColourStatus::NoCompletion) {
    return ColourStatus::NoCompletion;
  }
  part = {part.begin + open.begin, part.begin + open.end, part.firstRun + open.firstRun,
          part.firstRun + open.lastRun};
  return ColourStatus::Solved;
}

void solveColourLine(std::span<const ColourEntry> definition, std::span<const Colours> line,
                     std::span<Colours> out, ColourScratch& scratch, const Checkpoint& checkpoint) {
  if (solveColourLineCells(definition, line, out, scratch, checkpoint) ==
      ColourStatus::NoCompletion) {
    throw NoSolution();
  }
}

}  // namespace nonogram
