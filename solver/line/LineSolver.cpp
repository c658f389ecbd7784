// Exact line logic for one line, bit-parallel over the places each run can take.
#include "solver/line/LineSolver.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "solver/Nonogram.h"
#include "solver/Tuning.h"
#include "solver/bits/Bits.h"
#include "solver/bits/WordSet.h"
#include "solver/line/Placement.h"

namespace nonogram {

// How it works
// ------------
// Pad the line with a White cell at each end, so cell i of the line is padded cell i + 1 and
// the padded line has n + 2 cells. Place the runs as early as they go: run j starts no earlier
// than lo_j = 1 + sum over t < j of (a_t + 1), and the runs have slack = n + 1 - sum of
// (a_t + 1) cells to spare, so run j starts at lo_j + d with d in [0, slack]. A completion is
// a choice d_0 <= d_1 <= ... <= d_{k-1}: runs j - 1 and j leave the gap of cells
// [lo_j + d_{j-1} - 1, lo_j + d_j) between them, at least one cell wide. Counting a run -1 at
// d = 0 and a run k at d = slack, gap 0 and gap k are the line's two ends, padding included.
//
// One pass from the left keeps, as bit sets over d:
//   run(j, d): runs 0..j fit the cells left of lo_j + d + a_j, with run j at exactly d;
//   gap(j, e): runs 0..j-1 fit, and the gap after run j - 1 may be White from its first cell
//              up to cell lo_j + e - 1, so that run j may start at e.
// gap(j) is run(j - 1) flooded to higher d through the cells that may be White: one carry-
// propagating addition. run(j) is gap(j) and "no White cell under run j at d", a window test
// of O(log a_j) shifted ANDs, or for a run at least as long as its set, two searches: its
// places then form one interval. The same pass over the reversed line and definition gives
// the sets from the right. Run j can stand at d when run(j) from the left and gap(j + 1) from
// the right allow it, and cell lo_j + e - 1 can be White when gap j reaches it from both
// sides. A cell that can be only one colour is decided.
//
// The cost follows the runs' ranges: the bounds put run j's d in [dl_j, dr_j], so run(j) needs
// only the words that hold that range, and gap(j) the words from dl_{j-1} to dr_j. Every set
// is kept as its window of words of the whole range [0, slack]; bits outside it are zero, as
// the bounds prove them to be in every completion. The pass from the right reads d as
// 64 * words - 1 - d (its sets start c = 64 * words - 1 - slack bits up, over a line stored
// with that many more cells in front), so that a word of one pass is a whole reversed word of
// the other.
//
// Example: definition [1, 2] on UUUUU. lo = 1, 3 and slack = 1. From the left, run 0 may
// stand at d = 0 or 1 and run 1 at 0 or 1; from the right the same. Run 0 covers cells 0 or
// 1, run 1 cells 2-3 or 3-4: cell 3 is always Black. Every other cell lies in some gap:
// UUUBU. With the bounds, d_0 in [0, 1] and d_1 in [0, 1] both lie in word 0: every set is
// one word, as it would be for any slack below 64.

namespace {

using namespace wordset;

// Calls the checkpoint every kPollWork word operations or so, so that a long line solve can
// be abandoned in good time.
struct Poll {
  const Checkpoint* checkpoint;
  Index work = 0;

  void add(Index words) {
    work += words;
    if (work < tuning::kPollWork) return;
    work = 0;
    if (checkpoint != nullptr && *checkpoint) (*checkpoint)();
  }
};

// The words [first, last] of a set over d.
struct Window {
  Index first;
  Index last;
  Index size() const { return last - first + 1; }
};

// The runs of a stretch and the words their sets take: run j's places lie in the words
// [runFirst[j], runLast[j]] of the `words` words over [0, slack].
struct Runs {
  std::span<const std::int32_t> lengths;
  const Index* runFirst;
  const Index* runLast;
  Index words;

  Index count() const { return lengths.size(); }
  Index length(Index j) const { return static_cast<Index>(lengths[j]); }
  Window run(Index j) const { return {runFirst[j], runLast[j]}; }
  Window gap(Index j) const {
    return {j == 0 ? 0 : runFirst[j - 1], j == count() ? words - 1 : runLast[j]};
  }
};

// One direction of the solve: the padded line (from the left) or the reversed one, with run j
// of this direction at lo_j + d stored from bit lo_j + d + cellShift of the cell sets.
struct Side {
  const Runs* runs;
  bool mirrored;
  const Word* mayWhite;
  const Word* mayBlack;
  Index cellShift;
  Index seedBit;  // d of run -1
  Index endBit;   // d of run k
  Word* window;   // scratch of 2 * words + 2 words
  Poll* poll;

  Index count() const { return runs->count(); }
  Index length(Index j) const { return runs->length(mirrored ? count() - 1 - j : j); }
  Window mirror(Window w) const { return {runs->words - 1 - w.last, runs->words - 1 - w.first}; }
  Window run(Index j) const { return mirrored ? mirror(runs->run(count() - 1 - j)) : runs->run(j); }
  Window gap(Index j) const { return mirrored ? mirror(runs->gap(count() - j)) : runs->gap(j); }
};

// Calls step(s) for the shifts that grow runs of 1 bit into runs of `length` bits: 1, 2, 4, ...
// while they double them, then the rest in steps of at most 63, so that every step is under
// 64 (one step for a length under 128). Written so that the compiler can unroll it into shifts
// of constant width.
template <class Step>
inline void doublingSteps(Index length, const Step& step) {
  Index covered = 1;
  for (Index s = 1; s < kWordBits && 2 * s <= length; s *= 2) {
    step(s);
    covered = 2 * s;
  }
  if (length - covered < kWordBits) {
    if (length > covered) step(length - covered);
    return;
  }
  while (length > covered) {
    const Index s = std::min(length - covered, kWordBits - 1);
    step(s);
    covered += s;
  }
}

// fits(d) for d in [0, 64 * words): no White cell (no member of `mayBlack`) under a run of
// `length` cells from bit base + d; with kWords, only d below `needed` is sure to be right.
// `scratch` takes 2 * words + 2 words; `fits` may be `scratch`.
template <Index kWords>
inline void runFits(const Word* mayBlack, Index base, Index length, Index words, Word* fits,
                    Word* scratch, Index needed = kWords * kWordBits) {
  if (length >= words * kWordBits) {
    // Every place covers the cells [base + 64 * words - 1, base + length): the places that
    // fit lie after the last White cell before base + length and end before the first White
    // cell after it.
    const Index lastWhite = lastNonMember(mayBlack, base, base + length);
    const Index from = lastWhite == base + length ? 0 : lastWhite + 1 - base;
    const Index nextWhite =
        firstNonMember(mayBlack, base + length, base + length + words * kWordBits);
    setRange(fits, words, from, nextWhite - base - length + 1);
    return;
  }
  if constexpr (kWords > 1) {
    if (needed + length - 1 <= kWords * kWordBits) {
      // The places that matter and the cells they cover in kWords words.
      Word bits[kWords];
      for (Index w = 0; w < kWords; ++w) bits[w] = wordAt(mayBlack, base + w * kWordBits);
      doublingSteps(length, [&](Index step) {
        for (Index w = 0; w + 1 < kWords; ++w) {
          bits[w] &= (bits[w] >> step) | (bits[w + 1] << (kWordBits - step));
        }
        bits[kWords - 1] &= bits[kWords - 1] >> step;
      });
      std::copy(bits, bits + kWords, fits);
      return;
    }
    if (length <= kWordBits + 1) {
      // The places and the cells up to 64 past them, in one word more; a step is under 64.
      Word bits[kWords + 1];
      for (Index w = 0; w <= kWords; ++w) bits[w] = wordAt(mayBlack, base + w * kWordBits);
      doublingSteps(length, [&](Index step) {
        for (Index w = 0; w < kWords; ++w) {
          bits[w] &= (bits[w] >> step) | (bits[w + 1] << (kWordBits - step));
        }
        bits[kWords] &= bits[kWords] >> step;
      });
      std::copy(bits, bits + kWords, fits);
      return;
    }
  }
  if constexpr (kWords != 0) {
    // The places and the cells up to 64 * kWords - 1 past them, in twice as many words; a step
    // is at most half the run, under 64.
    Word bits[2 * kWords];
    for (Index w = 0; w < 2 * kWords; ++w) bits[w] = wordAt(mayBlack, base + w * kWordBits);
    doublingSteps(length, [&](Index step) {
      for (Index w = 0; w + 1 < 2 * kWords; ++w) {
        bits[w] &= (bits[w] >> step) | (bits[w + 1] << (kWordBits - step));
      }
      bits[2 * kWords - 1] &= bits[2 * kWords - 1] >> step;
    });
    std::copy(bits, bits + kWords, fits);
    return;
  }
  const Index span = words * kWordBits + length - 1;
  const Index spanWords = wordsFor(span);
  extractBits(mayBlack, base, span, scratch);
  for (Index covered = 1; covered < length;) {
    const Index step = std::min(covered, length - covered);
    andShiftedDown(scratch, spanWords, step);
    covered += step;
  }
  if (fits != scratch) std::copy(scratch, scratch + words, fits);
}

// The first and the last member of a set of kWords words, both 64 * kWords when it is empty.
template <Index kWords>
inline std::pair<Index, Index> firstAndLast(const Word* bits) {
  if constexpr (kWords == 1) {
    if (bits[0] == 0) return {kWordBits, kWordBits};
    return {static_cast<Index>(std::countr_zero(bits[0])),
            kWordBits - 1 - static_cast<Index>(std::countl_zero(bits[0]))};
  }
  if constexpr (kWords == 2) {
    if ((bits[0] | bits[1]) == 0) return {2 * kWordBits, 2 * kWordBits};
    const Index first = bits[0] != 0 ? static_cast<Index>(std::countr_zero(bits[0]))
                                     : kWordBits + static_cast<Index>(std::countr_zero(bits[1]));
    const Index last = bits[1] != 0
                           ? 2 * kWordBits - 1 - static_cast<Index>(std::countl_zero(bits[1]))
                           : kWordBits - 1 - static_cast<Index>(std::countl_zero(bits[0]));
    return {first, last};
  }
  return {firstMember(bits, 0, kWords * kWordBits), lastMember(bits, 0, kWords * kWordBits)};
}

// Steps `side` through gaps j in [first, last]. `gaps` receives gap(j), one after the other
// when keepGaps is set, else each over the one before; `runs` likewise receives run(j) for
// j <= last, after run(first - 1), which it holds on entry unless first is 0. `lo` is
// lo_first and ends as the lo of the gap after `last`. Returns false when the runs cannot be
// placed.
bool runPass(const Side& side, Index first, Index last, Index& lo, Word* gaps, bool keepGaps,
             Word* runs, bool keepRuns) {
  const Index k = side.count();
  Index gapAt = 0;
  Index runAt = 0;  // where run(j - 1) is
  for (Index j = first; j <= last; ++j) {
    const Window g = side.gap(j);
    const Index words = g.size();
    Word* gap = gaps + gapAt;
    // The mask: cell lo_j + e - 1 may be White.
    extractBits(side.mayWhite, lo - 1 + g.first * kWordBits + side.cellShift, words * kWordBits,
                gap);
    // The seeds: run(j - 1), whose window starts where the gap's does.
    if (j == 0) {
      const Word seed = Word{1} << side.seedBit;  // gap 0 starts at word 0
      floodMask(gap, words, &seed, 1);
    } else {
      const Window r = side.run(j - 1);
      assert(r.first == g.first && r.last <= g.last);
      floodMask(gap, words, runs + runAt, r.size());
    }
    if (j == k) return testBit(gap, side.endBit - g.first * kWordBits);

    const Window r = side.run(j);
    const Index length = side.length(j);
    if (keepRuns && j > 0) runAt += side.run(j - 1).size();
    Word* here = runs + runAt;
    side.poll->add(words + r.size() * static_cast<Index>(std::bit_width(length)));
    // The places that fit, left in the scratch words, and those the gap reaches.
    Word* const fits = side.window;
    runFits<0>(side.mayBlack, lo + r.first * kWordBits + side.cellShift, length, r.size(), fits,
               fits);
    Word any = 0;
    for (Index w = r.first; w <= r.last; ++w) {
      here[w - r.first] = fits[w - r.first] & gap[w - g.first];
      any |= here[w - r.first];
    }
    if (any == 0) return false;
    if (keepGaps) gapAt += words;
    lo += length + 1;
  }
  return true;
}

// The places of a run of `length` cells from `places` (a set of kWords words over its places,
// the first at cell `start`) added to the cells that can be Black.
template <Index kWords>
inline void coverPlaces(const Word* places, Index start, Index length, Word* canBlack) {
  if (kWords == 1 || length > 2) {  // else at most one step below: cheaper than finding them
    const auto [firstPlace, lastPlace] = firstAndLast<kWords>(places);
    if (firstPlace == kWords * kWordBits) return;
    const Index span = lastPlace - firstPlace;
    if (length > span) {
      // Places less than a run's length apart: the run covers all from the first to the last
      // one's end.
      if (span + length <= kWordBits) {
        const Word covered = lowMask(span + length);
        orBitsAt(canBlack, start + firstPlace, &covered, kWordBits);
      } else {
        fillRange(canBlack, start + firstPlace, start + lastPlace + length);
      }
      return;
    }
    if (span + length <= kWordBits) {
      // The places and the cells they cover in one word from firstPlace.
      const Index w = firstPlace / kWordBits;
      const Index shift = firstPlace % kWordBits;
      Word bits = places[w] >> shift;
      if (shift != 0 && w + 1 < kWords) bits |= places[w + 1] << (kWordBits - shift);
      bits = anyOfPrevious(bits, length);
      orBitsAt(canBlack, start + firstPlace, &bits, kWordBits);
      return;
    }
  }
  // The places and the cells up to 64 * kWords - 1 past them; a step is under 64.
  Word bits[2 * kWords] = {};
  std::copy(places, places + kWords, bits);
  doublingSteps(length, [&](Index step) {
    for (Index w = 2 * kWords - 1; w > 0; --w) {
      bits[w] |= (bits[w] << step) | (bits[w - 1] >> (kWordBits - step));
    }
    bits[0] |= bits[0] << step;
  });
  orBitsAt(canBlack, start, bits, 2 * kWords * kWordBits);
}

// The White and Black cells of a whole line as bit sets, when they are at hand, and the bit of
// a stretch's first cell in them.
struct CellPlanes {
  const Word* white = nullptr;
  const Word* black = nullptr;
  Index first = 0;
};

// The padded line as bit sets: `mayWhite` and `mayBlack` of `words` words for the cells each
// colour is possible for, the padding White. The line's cells are read from `planes` when it
// has them.
void paddedCells(std::span<const Cell> line, const CellPlanes& planes, Word* mayWhite,
                 Word* mayBlack, Index words) {
  const Index n = line.size();
  // The Black and the White cells, for now.
  if (planes.white != nullptr && n > 0) {
    extractBits(planes.black, planes.first, n, mayBlack);
    extractBits(planes.white, planes.first, n, mayWhite);
    std::fill(mayBlack + wordsFor(n), mayBlack + words, 0);
    std::fill(mayWhite + wordsFor(n), mayWhite + words, 0);
  } else {
    cellBits(line, mayBlack, mayWhite, words);
  }
  // Shifted up one cell, a cell that is not White may be Black and one that is not Black may
  // be White; then the padding, cells 0 and n + 1, only White, and no cell past it possible.
  Word carryBlack = 0;
  Word carryWhite = 0;
  for (Index w = 0; w < words; ++w) {
    const Word isBlack = (mayBlack[w] << 1) | carryBlack;
    const Word isWhite = (mayWhite[w] << 1) | carryWhite;
    carryBlack = mayBlack[w] >> (kWordBits - 1);
    carryWhite = mayWhite[w] >> (kWordBits - 1);
    mayWhite[w] = ~isBlack;
    mayBlack[w] = ~isWhite;
  }
  mayWhite[0] |= 1;
  mayBlack[0] &= ~Word{1};
  const Index end = (n + 1) / kWordBits;  // the word of padded cell n + 1
  const Word upToEnd = ~Word{0} >> (kWordBits - 1 - (n + 1) % kWordBits);
  mayWhite[end] = (mayWhite[end] & upToEnd) | (Word{1} << ((n + 1) % kWordBits));
  mayBlack[end] &= upToEnd >> 1;
  std::fill(mayWhite + end + 1, mayWhite + words, 0);
  std::fill(mayBlack + end + 1, mayBlack + words, 0);
}

// Writes the decided line: a given cell stays, an Unknown cell takes the one colour possible
// for it. All sets hold padded cells, cell i at bit i + 1. False when some Unknown cell can be
// neither.
bool decideCells(std::span<const Cell> line, std::span<Cell> out, const Word* mayWhite,
                 const Word* mayBlack, const Word* canBlack, const Word* canWhite) {
  const Index n = line.size();
  if (out.data() != line.data()) std::copy(line.begin(), line.end(), out.begin());
  for (Index first = 0; first < n; first += kWordBits) {
    const Index count = std::min(kWordBits, n - first);
    Word word[4];
    const Word* sets[4] = {mayWhite, mayBlack, canBlack, canWhite};
    for (int s = 0; s < 4; ++s) word[s] = wordAt(sets[s], first + 1);
    const Word inLine = count == kWordBits ? ~Word{0} : (Word{1} << count) - 1;
    word[0] &= inLine;
    const Word unknown = word[0] & word[1];
    if ((unknown & ~word[2] & ~word[3]) != 0) return false;
    const Word black = unknown & word[2] & ~word[3];
    const Word white = unknown & word[3] & ~word[2];
    for (Word decided = black | white; decided != 0; decided &= decided - 1) {
      const auto bit = static_cast<Index>(std::countr_zero(decided));
      out[first + bit] = ((black >> bit) & 1U) != 0 ? Cell::Black : Cell::White;
    }
  }
  return true;
}

// Exact line logic on a stretch of a line that its runs' bounds do not cut further, with the
// runs' windows given.
void solveWindows(const Runs& runs, std::span<const Cell> line, const CellPlanes& planes,
                  std::span<Cell> out, Index slack, LineScratch& scratch, Poll& poll) {
  const Index n = line.size();
  const Index k = runs.count();
  const Index words = runs.words;

  // The sets of every gap and run take as many words as their windows, up to n * n / 256 for
  // a long line of many short runs whose ranges are wide. Beyond kKeptWords, the gaps go in
  // blocks of about sqrt(total * words) words: a first pass from the left keeps run(j) only
  // where a block starts, and each block, the last one first, is computed again from there,
  // while the pass from the right goes along. That is one pass more for the memory of
  // O(sqrt(total * words)) words.
  // The totals and the budget in 64 bits: on a long line they outgrow a 32-bit Index.
  constexpr Index kKeptWords = tuning::kKeptWords;
  std::uint64_t gapTotal = 0;
  std::uint64_t runTotal = 0;
  for (Index j = 0; j <= k; ++j) gapTotal += runs.gap(j).size();
  for (Index j = 0; j < k; ++j) runTotal += runs.run(j).size();
  // The blocks: their first gaps, and where their first run(j) is kept.
  auto& blockFirst = scratch.windows;  // after runFirst and runLast, whose room it reserved
  assert(blockFirst.size() == 2 * k && blockFirst.capacity() >= 3 * k + 1);
  Index keptGaps = static_cast<Index>(gapTotal);  // whole when the totals are small, else below
  Index keptRuns = static_cast<Index>(runTotal);
  Index startWords = 0;
  if (gapTotal + runTotal > kKeptWords) {
    std::uint64_t budget = kKeptWords;
    while (budget * budget < (gapTotal + runTotal) * words) budget *= 2;
    keptGaps = 0;
    keptRuns = 0;
    Index gapSum = 0;
    Index runSum = 0;
    for (Index j = 0; j <= k; ++j) {
      const Index adding = runs.gap(j).size() + (j < k ? runs.run(j).size() : 0);
      if (j > 0 && gapSum + runSum + adding > budget) {
        blockFirst.push_back(j);
        startWords += runs.run(j - 1).size();
        gapSum = 0;
        runSum = runs.run(j - 1).size();
      }
      gapSum += runs.gap(j).size();
      if (j < k) runSum += runs.run(j).size();
      keptGaps = std::max(keptGaps, gapSum);
      keptRuns = std::max(keptRuns, runSum);
    }
  }
  const Index blocks = blockFirst.size() - 2 * k + 1;
  const auto blockStart = [&](Index b) { return b == 0 ? Index{0} : blockFirst[2 * k + b - 1]; };

  const Index cellWords = wordsFor(n + 2) + 8;  // with spare words for shifted reads
  auto& pool = scratch.words;
  const Index poolWords =
      6 * cellWords + 3 * words + 2 + startWords + 2 * keptGaps + keptRuns + words;
  if (pool.size() < poolWords) pool.resize(poolWords);  // grown, never shrunk, as below
  Word* mayWhite = pool.data();
  Word* mayBlack = mayWhite + cellWords;
  Word* mayWhiteReversed = mayBlack + cellWords;
  Word* mayBlackReversed = mayWhiteReversed + cellWords;
  Word* canWhite = mayBlackReversed + cellWords;
  Word* canBlack = canWhite + cellWords;
  Word* gapFromRight = canBlack + cellWords;  // gap(j) from the right, in this pass's words
  Word* window = gapFromRight + words;
  Word* starts = window + 2 * words + 2;  // run(j - 1) where block b > 0 starts
  Word* leftGaps = starts + startWords;   // gap(j) of one block
  Word* leftRuns = leftGaps + keptGaps;   // run(j) of one block and the one before it
  Word* rightGaps = leftRuns + keptRuns;  // gap(k - j) of one block from the right
  Word* rightRun = rightGaps + keptGaps;  // the latest run from the right

  // The padded line, and the same reversed word by word one word up: padded cell p of the
  // reversed line is at bit p + shift. The six cell sets lie one after the other: one clearing
  // for all of them and their spare words.
  const Index lineWords = wordsFor(n + 2);
  std::fill(mayWhite, mayWhite + 6 * cellWords, 0);
  paddedCells(line, planes, mayWhite, mayBlack, lineWords);
  Index w = 0;
  for (; w + 2 <= lineWords; w += 2) {
    bits::reverse128(mayWhite + w, mayWhiteReversed + lineWords - w - 1);
    bits::reverse128(mayBlack + w, mayBlackReversed + lineWords - w - 1);
  }
  if (w < lineWords) {
    mayWhiteReversed[1] = bits::reverse(mayWhite[w]);
    mayBlackReversed[1] = bits::reverse(mayBlack[w]);
  }
  const Index shift = (lineWords + 1) * kWordBits - (n + 2);
  const Index lift = words * kWordBits - 1 - slack;  // c above

  const Side fromLeft{&runs, false, mayWhite, mayBlack, 0, 0, slack, window, &poll};
  const Side fromRight{&runs,        true, mayWhiteReversed,      mayBlackReversed,
                       shift - lift, lift, words * kWordBits - 1, window,
                       &poll};
  if (blocks > 1) {
    Index lo = 1;
    Index startAt = 0;
    for (Index b = 0; b < blocks; ++b) {
      const Index first = blockStart(b);
      const Index last = b + 1 < blocks ? blockStart(b + 1) - 1 : k;
      if (!runPass(fromLeft, first, last, lo, leftGaps, false, leftRuns, false)) {
        throw NoSolution();
      }
      if (b + 1 < blocks) {
        const Index size = runs.run(last).size();
        std::copy(leftRuns, leftRuns + size, starts + startAt);
        startAt += size;
      }
    }
  }

  // Combine, block by block from the last, gap j and the run before it. The window of each
  // run is the same both ways, so run j can stand at d when run(j) from the left allows it
  // and so does the gap that follows it from the right.
  Index rightLo = 1;
  Index startAt = startWords;
  Index loAfter = n + 2 - slack;  // lo_k
  for (Index b = blocks; b-- > 0;) {
    const Index first = blockStart(b);
    const Index last = b + 1 < blocks ? blockStart(b + 1) - 1 : k;
    Index lo = loAfter;
    for (Index j = first; j < std::min(last + 1, k); ++j) lo -= runs.length(j) + 1;
    loAfter = lo;
    Index leftLo = lo;
    if (!runPass(fromRight, k - last, k - first, rightLo, rightGaps, true, rightRun, false)) {
      throw NoSolution();
    }
    if (b > 0) {
      const Index size = runs.run(first - 1).size();
      startAt -= size;
      std::copy(starts + startAt, starts + startAt + size, leftRuns);
    }
    if (!runPass(fromLeft, first, last, leftLo, leftGaps, true, leftRuns, true)) {
      throw NoSolution();
    }

    Index leftGapAt = 0;
    Index leftRunAt = 0;
    Index rightGapEnd = 0;
    for (Index j = first; j <= last; ++j) rightGapEnd += runs.gap(j).size();
    for (Index j = first; j <= last; ++j) {
      const Window g = runs.gap(j);
      const Index gapSize = g.size();
      poll.add(2 * gapSize);
      rightGapEnd -= gapSize;
      for (Index i = 0; i < gapSize; ++i) {
        gapFromRight[i] = bits::reverse(rightGaps[rightGapEnd + gapSize - 1 - i]);
      }
      if (j > 0) {
        const Window r = runs.run(j - 1);
        const Index length = runs.length(j - 1);
        const Index start = lo - length - 1 + r.first * kWordBits;
        const Word* at = leftRuns + leftRunAt;
        leftRunAt += r.size();
        for (Index w = r.first; w <= r.last; ++w) {
          window[w - r.first] = at[w - r.first] & gapFromRight[w - g.first];
        }
        if (length >= r.size() * kWordBits) {
          // Places less than a run's length apart: the run covers all from the first to the
          // last one's end.
          const Index firstPlace = firstMember(window, 0, r.size() * kWordBits);
          const Index lastPlace = lastMember(window, 0, r.size() * kWordBits);
          if (firstPlace != r.size() * kWordBits) {
            fillRange(canBlack, start + firstPlace, start + lastPlace + length);
          }
        } else {
          const Index span = r.size() * kWordBits + length - 1;
          const Index spanWords = wordsFor(span);
          std::fill(window + r.size(), window + spanWords, 0);
          for (Index covered = 1; covered < length;) {
            const Index step = std::min(covered, length - covered);
            orShiftedUp(window, spanWords, step);
            covered += step;
          }
          orBitsAt(canBlack, start, window, span);
        }
      }
      const Word* gap = leftGaps + leftGapAt;
      leftGapAt += gapSize;
      for (Index i = 0; i < gapSize; ++i) gapFromRight[i] &= gap[i];
      orBitsAt(canWhite, lo - 1 + g.first * kWordBits, gapFromRight, gapSize * kWordBits);
      if (j < k) lo += runs.length(j) + 1;
    }
  }

  if (!decideCells(line, out, mayWhite, mayBlack, canBlack, canWhite)) throw NoSolution();
}

// fits(d) for d in [0, slack]: no White cell (no member of `mayBlack`) under a run of `length`
// cells from bit base + d. Bits above slack are as they fall.
inline Word fitsInOneWord(const Word* mayBlack, Index base, Index length, Index slack) {
  if (slack + length > kWordBits) {
    Word fits = 0;
    runFits<1>(mayBlack, base, length, 1, &fits, nullptr);
    return fits;
  }
  // The places and the cells they cover lie in one word.
  return allOfNext(wordAt(mayBlack, base), length);
}

// The line as bit sets with its cells word-aligned: `mayWhite` and `mayBlack` for the cells
// each colour is possible for, cell i at bit i + 64, so that padded cell p is at bit p + 63 and
// the padding, White, at bits 63 and n + 64. The words must be clear on entry. alignedPlanes
// reads the line's `n` cells from `planes` (which must hold one word past them), alignedCells
// from `line` unless it has planes.
void alignedPlanes(Index n, const CellPlanes& planes, Word* mayWhite, Word* mayBlack) {
  mayWhite[0] = Word{1} << (kWordBits - 1);
  for (Index first = 0, w = 1; first < n; first += kWordBits, ++w) {
    const Word inside = lowMask(std::min(kWordBits, n - first));
    mayBlack[w] = ~wordAt(planes.white, planes.first + first) & inside;
    mayWhite[w] = ~wordAt(planes.black, planes.first + first) & inside;
  }
  mayWhite[1 + n / kWordBits] |= Word{1} << (n % kWordBits);
}

void alignedCells(std::span<const Cell> line, const CellPlanes& planes, Word* mayWhite,
                  Word* mayBlack) {
  const Index n = line.size();
  const Index words = wordsFor(n);
  if (planes.white != nullptr) {
    alignedPlanes(n, planes, mayWhite, mayBlack);
    return;
  }
  mayWhite[0] = Word{1} << (kWordBits - 1);
  if (n >= 16) {
    // A word of cells at a time, straight into what each may be: a cell may be Black unless it
    // is White, and White unless it is Black.
    const auto* cells = reinterpret_cast<const std::uint8_t*>(line.data());
    for (Index first = 0, w = 1; first < n; first += kWordBits, ++w) {
      const Index count = std::min(kWordBits, n - first);
      Word black;
      Word white;
      cellWord(cells, first, count, black, white);
      const Word inside = lowMask(count);
      mayBlack[w] = ~white & inside;
      mayWhite[w] = ~black & inside;
    }
    mayWhite[1 + n / kWordBits] |= Word{1} << (n % kWordBits);
    return;
  }
  // The Black and the White cells, for now.
  cellBits(line, mayBlack + 1, mayWhite + 1, words);
  for (Index w = 1; w <= words; ++w) {
    const Word inside = w < words ? ~Word{0} : lowMask(n);
    const Word black = mayBlack[w];
    mayBlack[w] = ~mayWhite[w] & inside;
    mayWhite[w] = ~black & inside;
  }
  mayWhite[1 + n / kWordBits] |= Word{1} << (n % kWordBits);
}

// decideCells over sets whose cells are word-aligned as alignedCells leaves them, for a line
// that has a completion: every cell can then take one colour at least, and an Unknown cell that
// cannot be one colour is the other.
void decideAlignedCells(std::span<const Cell> line, std::span<Cell> out, const Word* mayWhite,
                        const Word* mayBlack, const Word* canBlack, const Word* canWhite) {
  const Index n = line.size();
  if (out.data() != line.data()) std::copy(line.begin(), line.end(), out.begin());
  for (Index w = 1; (w - 1) * kWordBits < n; ++w) {
    const Word unknown = mayWhite[w] & mayBlack[w];
    if (unknown == 0) continue;
    assert((unknown & ~canBlack[w] & ~canWhite[w]) == 0);
    const Word black = unknown & ~canWhite[w];
    const Word white = unknown & ~canBlack[w];
    const Index first = (w - 1) * kWordBits;
    for (Word decided = black | white; decided != 0; decided &= decided - 1) {
      const auto bit = static_cast<Index>(std::countr_zero(decided));
      out[first + bit] = ((black >> bit) & 1U) != 0 ? Cell::Black : Cell::White;
    }
  }
}

// The sets of one stretch whose slack is under 64 * kWords, kWords words each: a run's places
// that fit, and the downward flood of the pass from the right (`out` may be `seeds`). Over
// several words the carries between them are written out: the highest word is flooded first,
// then what reaches its bit 0 goes on into the word below from bit 63, when the mask has it,
// and so on down.
template <Index kWords>
inline void fitsInWords(const Word* mayBlack, Index base, Index length, Index slack, Word* fits) {
  if constexpr (kWords == 1) {
    fits[0] = fitsInOneWord(mayBlack, base, length, slack);
  } else {
    runFits<kWords>(mayBlack, base, length, kWords, fits, nullptr, slack + 1);
  }
}

template <Index kWords>
inline void floodDownInWords(const Word* seeds, const Word* mask, Index slack, Word* out) {
  out[kWords - 1] =
      floodDown(seeds[kWords - 1], mask[kWords - 1], slack - (kWords - 1) * kWordBits);
  for (Index w = kWords - 1; w-- > 0;) {
    const Word carry = (out[w + 1] << (kWordBits - 1)) & mask[w];
    out[w] = floodDown(seeds[w] | carry, mask[w], kWordBits);
  }
}

// The word sets of solveInWords for a line of `n` cells and `k` runs, in the scratch's words:
// the line's cells as alignedCells leaves them, what each cell can be, and the passes' sets.
struct AlignedSets {
  Word* mayWhite;
  Word* mayBlack;
  Word* canWhite;
  Word* canBlack;
  Word* leftGaps;  // gap(j) from the left, kWords words each
  Word* leftRuns;  // run(j) from the left

  // Takes them from the scratch, the cells' and the cans' words cleared. Spare words follow
  // each for shifted reads and writes (runFits reads up to 2 * kWords words from a run's first
  // place, coverPlaces writes as many).
  template <Index kWords>
  static AlignedSets take(Index n, Index k, LineScratch& scratch) {
    const Index cellWords = wordsFor(n) + 4 * kWords;
    auto& pool = scratch.words;
    const Index poolWords = 4 * cellWords + kWords * (2 * k + 1);
    // Grown, never shrunk: a shrinking resize would make the next larger line clear its words
    // twice.
    if (pool.size() < poolWords) pool.resize(poolWords);
    AlignedSets sets{};
    sets.mayWhite = pool.data();
    sets.mayBlack = sets.mayWhite + cellWords;
    sets.canWhite = sets.mayBlack + cellWords;
    sets.canBlack = sets.canWhite + cellWords;
    sets.leftGaps = sets.canBlack + cellWords;
    sets.leftRuns = sets.leftGaps + kWords * (k + 1);
    std::fill(sets.mayWhite, sets.leftGaps, 0);
    return sets;
  }
};

// Exact line logic on a stretch whose slack is under 64 * kWords but not under
// 64 * (kWords - 1) (one to four words), so that every set over d is kWords words. The pass from
// the left is runPass's, flooding upwards by addition with a carry. The pass from the right goes
// over the same words in the same order of d, without the mirrored line, and keeps only what
// both sides allow: the places of run j are run(j) from the left that gap j + 1 allows from both
// sides, and the cells of gap j that can be White are those places flooded downwards through
// gap(j) from the left (floodDownInWords). That is exact: within a stretch of cells that may be
// White, gap(j) from the left runs from its lowest seed to the stretch's end and holds every
// place of run j there, so the flood stops where the gap from the left starts; and a place of
// run j that the right side allows, reached through White cells from a gap that the left side
// allows, is a place that the left side allows too, so that no completion is lost by taking only
// the places both sides allow. A run's fits and a gap's mask are then needed by the pass from the
// left alone.
//
// placeInWords takes the line's cells from `sets` and leaves there what each cell can be. The cells
// lie `shift` bits above where alignedCells puts them (below 64), and so does what each can be.
// Throws NoSolution when the runs cannot be placed.
template <Index kWords>
void placeInWords(std::span<const std::int32_t> definition, Index slack, const AlignedSets& sets,
                  Index shift = 0) {
  static_assert(kWords >= 1 && kWords <= 4);
  const Index k = definition.size();
  assert(slack < kWords * kWordBits && slack >= (kWords - 1) * kWordBits);
  // Padded cell p at bit p + kPad (alignedCells).
  constexpr Index kPad = kWordBits - 1;
  const Word* const mayWhite = sets.mayWhite;
  const Word* const mayBlack = sets.mayBlack;
  Word* const canWhite = sets.canWhite;
  Word* const canBlack = sets.canBlack;
  Word* const leftGaps = sets.leftGaps;
  Word* const leftRuns = sets.leftRuns;

  Index lo = 1 + shift;         // padded cell lo_j is at bit lo + kPad
  Word previous[kWords] = {1};  // run -1 stands at d = 0
  for (Index j = 0;; ++j) {
    Word* const gap = leftGaps + kWords * j;
    Word mask[kWords];
    Word seeds[kWords];
    for (Index w = 0; w < kWords; ++w) {
      mask[w] = wordAt(mayWhite, lo - 1 + kPad + w * kWordBits);
      seeds[w] = previous[w] & mask[w];
    }
    flood(seeds, mask, kWords, gap);
    if (j == k) {
      if (!testBit(gap, slack)) throw NoSolution();
      break;
    }
    const auto length = static_cast<Index>(definition[j]);
    Word fit[kWords];
    fitsInWords<kWords>(mayBlack, lo + kPad, length, slack, fit);
    // A run without places leaves every later gap without seeds: gap k tells.
    for (Index w = 0; w < kWords; ++w) {
      previous[w] = gap[w] & fit[w];
      leftRuns[kWords * j + w] = previous[w];
    }
    lo += length + 1;
  }

  // From the right, lo_k down, each gap flooded downwards through its set from the left from
  // the places of the run after it, so that the flood is at once the cells of the gap that can
  // be White: the padding after the line is gap k's last cell, at e = slack.
  Word white[kWords] = {};
  white[slack / kWordBits] = Word{1} << (slack % kWordBits);
  floodDownInWords<kWords>(white, leftGaps + kWords * k, slack, white);
  orBitsAt(canWhite, lo - 1 + kPad, white, kWords * kWordBits);
  for (Index j = k; j-- > 0;) {
    const auto length = static_cast<Index>(definition[j]);
    lo -= length + 1;
    Word places[kWords];
    for (Index w = 0; w < kWords; ++w) places[w] = leftRuns[kWords * j + w] & white[w];
    coverPlaces<kWords>(places, lo + kPad, length, canBlack);
    floodDownInWords<kWords>(places, leftGaps + kWords * j, slack, white);
    orBitsAt(canWhite, lo - 1 + kPad, white, kWords * kWordBits);
  }
}

// The same on a line of cells: read into the sets, and written back decided.
template <Index kWords>
void solveInWords(std::span<const std::int32_t> definition, std::span<const Cell> line,
                  const CellPlanes& planes, std::span<Cell> out, Index slack, LineScratch& scratch,
                  Poll& poll) {
  const AlignedSets sets = AlignedSets::take<kWords>(line.size(), definition.size(), scratch);
  alignedCells(line, planes, sets.mayWhite, sets.mayBlack);
  poll.add(8 * kWords * (definition.size() + 1));
  placeInWords<kWords>(definition, slack, sets);
  // Gap k reached the line's end from the left: the line has a completion.
  decideAlignedCells(line, out, sets.mayWhite, sets.mayBlack, sets.canBlack, sets.canWhite);
}

// solveInWords on a stretch of a line held as bit sets, adding the cells it decides to
// `decidedBlack` and `decidedWhite` at the planes' bits. The sets keep the stretch where its
// words have it, `shift` bits up from where alignedCells puts a line: its words are copied,
// not shifted, and so are the decided cells.
template <Index kWords>
void solvePlanesInWords(std::span<const std::int32_t> runs, Index slack, const CellPlanes& planes,
                        Index n, Word* decidedBlack, Word* decidedWhite, LineScratch& scratch) {
  const Index shift = planes.first % kWordBits;
  const Word* const black = planes.black + planes.first / kWordBits;
  const Word* const white = planes.white + planes.first / kWordBits;
  const Index end = shift + n;  // the padding after the stretch, from its first word's bit 0
  const AlignedSets sets = AlignedSets::take<kWords>(end, runs.size(), scratch);
  // The cells before the stretch, the padding among them, may be White only (only the padding
  // is read), those after it none but the padding.
  sets.mayWhite[0] = ~Word{0};
  for (Index w = 0; w <= end / kWordBits; ++w) {
    const Word from = w == 0 ? ~Word{0} << shift : ~Word{0};
    const Word inside =
        from & (w < end / kWordBits ? ~Word{0} : (Word{1} << (end % kWordBits)) - 1);
    sets.mayBlack[1 + w] = ~white[w] & inside;
    sets.mayWhite[1 + w] = (~black[w] & inside) | ~from;
  }
  sets.mayWhite[1 + end / kWordBits] |= Word{1} << (end % kWordBits);
  placeInWords<kWords>(runs, slack, sets, shift);
  // The Unknown cells that can be only one colour.
  for (Index w = 0; w <= end / kWordBits; ++w) {
    const Word unknown = sets.mayWhite[1 + w] & sets.mayBlack[1 + w];
    decidedBlack[planes.first / kWordBits + w] |= unknown & ~sets.canWhite[1 + w];
    decidedWhite[planes.first / kWordBits + w] |= unknown & ~sets.canBlack[1 + w];
  }
}

// Exact line logic on a stretch of a line that its runs' bounds do not cut further: the
// definition's entries are all at least 1 and fit the stretch with `slack` cells to spare.
// `left` and `right` bound each run's start in the stretch, or are empty when unknown.
void solveStretch(std::span<const std::int32_t> definition, std::span<const Cell> line, Index slack,
                  const CellPlanes& planes, std::span<Cell> out, std::span<const Index> left,
                  std::span<const Index> right, LineScratch& scratch, Poll& poll) {
  const Index k = definition.size();
  assert(k > 0 && slack <= line.size());
  const Index words = wordsFor(slack + 1);
  // Up to four words a set, every set whole; beyond, each run's window of words.
  using SolveInWords = void (*)(std::span<const std::int32_t>, std::span<const Cell>,
                                const CellPlanes&, std::span<Cell>, Index, LineScratch&, Poll&);
  constexpr SolveInWords kSolveInWords[] = {solveInWords<1>, solveInWords<2>, solveInWords<3>,
                                            solveInWords<4>};
  if (words <= std::size(kSolveInWords)) {
    kSolveInWords[words - 1](definition, line, planes, out, slack, scratch, poll);
    return;
  }

  // Each run's window: its d = start + 1 - lo_j, in words.
  auto& windows = scratch.windows;
  windows.reserve(3 * k + 1);  // and room for the blocks' first gaps
  windows.resize(2 * k);
  Index lo = 1;
  for (Index j = 0; j < k; ++j) {
    const bool bounded = !left.empty();
    windows[j] = bounded ? (left[j] + 1 - lo) / kWordBits : 0;
    windows[k + j] = bounded ? (right[j] + 1 - lo) / kWordBits : words - 1;
    assert(!bounded || (left[j] + 1 >= lo && right[j] + 1 - lo <= slack));
    lo += static_cast<Index>(definition[j]) + 1;
  }
  const Runs runs{definition, windows.data(), windows.data() + k, words};
  solveWindows(runs, line, planes, out, slack, scratch, poll);
}

// The line is first cut to its middle: its decided ends, up to the last White cell before the
// first Unknown one from each end, hold the definition's first and last runs
// (placement::cutDecidedEnds), and a Black cell at either end of the middle fixes the run that
// starts or ends there (placement::placeEndRuns). A middle without decided cells is decided by the
// overlap of its runs packed to the left and to the right (placement::decideUndecided), at the cost
// of reading it. A middle whose runs' places fit in one word (its slack is under 64), or in up to
// four when it is at most 512 cells long, goes whole to the bit-parallel solve, one to four words
// per run: on such lines the bounds cost about as much as the stretches they cut off. Otherwise
// the middle is bounded: the leftmost and rightmost placements give every run a range of starts
// [left_j, right_j] that holds in every completion. A cell that no run can reach is White; a cell
// that run j covers at both ends of its range is Black. Where run j's latest end comes before
// run j + 1's earliest start (right_j + a_j < left_{j+1}), the cell between is White in every
// completion and the runs on either side cannot meet: the line falls apart into stretches that
// are solved one by one. A run fixed in place (left_j == right_j) is such a stretch of its own.
// A stretch without decided cells needs nothing more: every start in each run's range extends to
// a completion (the other runs packed to the left and the right of it), so the cells the ranges
// reach can be Black, and each cell between two cores can be White. A stretch of one run is
// decided by its White cells alone (below). Only a stretch of several runs holding decided cells
// goes to the bit-parallel solve.
//
// Example (as if the line were too long for one word): definition [2, 1] on UUUUUWUUBU (cells
// 0-9). Leftmost starts 0, 8 (run 1 is pushed onto the Black cell 8); rightmost 3, 8. Run 0
// ends by cell 4, before run 1's earliest start 8: cells 5-7 are White, and the line falls
// apart into cells 0-4 with [2], which hold no decided cell and no core (right 3 is not before
// left end 2), and run 1 fixed at 8. Cell 9 reaches no run. Result: UUUUUWWWBW.

// A line cut to its middle, whose runs fit it with `slack` cells to spare and which holds a
// decided cell: bounded, cut into stretches and solved stretch by stretch. Returns a part of
// the result outside which every cell is decided: the stretches from the first to the last
// that is not a run fixed in place, with their runs.
placement::Middle solveBounded(std::span<const std::int32_t> definition, std::span<const Cell> line,
                               Index slack, std::span<Cell> out, LineScratch& scratch,
                               const Checkpoint& checkpoint, std::optional<Index> pushes) {
  const Index n = line.size();
  const Index k = definition.size();
  const placement::Middle whole{0, n, 0, k};
  Poll poll{&checkpoint};
  // A line whose runs' places fit in one word (it fits in one word with its padding, or its
  // slack is under 64) is solved whole, one word per run: the bounds would cost about as much
  // as the stretches they cut off, or more (measured on real pictures, whose lines mostly have
  // such slack). So is a line of up to 512 cells whose places fit in four words: on longer
  // ones the stretches the bounds leave are the cheaper way (measured on a 200 and a 512 cells
  // wide picture and on 1000 x 1000 shapes).
  const bool oneWord = n + 2 <= kWordBits || slack < kWordBits;
  const bool fewWordsShortLine =
      slack < tuning::kFewWords * kWordBits && n <= tuning::kWholeFewWordCells;
  if ((oneWord || fewWordsShortLine) && !pushes) {
    solveStretch(definition, line, slack, {}, out, {}, {}, scratch, poll);
    return whole;
  }
  scratch.starts.resize(2 * k);
  const std::span<Index> left(scratch.starts.data(), k);
  const std::span<Index> right(scratch.starts.data() + k, k);
  const placement::Bounds bounds =
      placement::runBounds(definition, line, scratch.planes, left, right, pushes);
  if (bounds == placement::Bounds::NoCompletion) throw NoSolution();
  if (bounds == placement::Bounds::TooCostly) {
    solveStretch(definition, line, slack, {}, out, {}, {}, scratch, poll);
    return whole;
  }
  const Index planeWords = std::max(wordsFor(n), Index{1});
  const Word* white = scratch.planes.data();
  const Word* black = white + planeWords;
  const auto length = [&](Index run) { return static_cast<Index>(definition[run]); };

  Index whiteFrom = 0;  // the end of the previous stretch: cells from here on reach no run
  placement::Middle open{n, n, k, k};  // empty until a stretch is not a fixed run
  for (Index first = 0; first < k;) {
    Index last = first;
    while (last + 1 < k && right[last] + length(last) >= left[last + 1]) ++last;
    const Index begin = left[first];
    const Index end = right[last] + length(last);
    std::fill(out.begin() + whiteFrom, out.begin() + begin, Cell::White);
    const auto cells = line.subspan(begin, end - begin);
    const auto outCells = out.subspan(begin, end - begin);
    const bool fixed = first == last && left[first] == right[first];
    if (!fixed) {
      if (open.firstRun == k) {
        open.begin = begin;
        open.firstRun = first;
      }
      open.end = end;
      open.lastRun = last + 1;
    }
    if (fixed) {
      std::fill(outCells.begin(), outCells.end(), Cell::Black);
    } else if (firstMember(white, begin, end) == end && firstMember(black, begin, end) == end) {
      std::fill(outCells.begin(), outCells.end(), Cell::Unknown);
      for (Index run = first; run <= last; ++run) {
        if (right[run] < left[run] + length(run)) {
          std::fill(out.begin() + right[run], out.begin() + left[run] + length(run), Cell::Black);
        }
      }
    } else if (first == last) {
      // One run: it covers every Black cell of the stretch from its leftmost start and from its
      // rightmost, so from any start between where no White cell lies under it. Between White
      // cells, a piece shorter than the run is White; the cells it covers from both ends are
      // Black.
      if (out.data() != line.data()) std::copy(cells.begin(), cells.end(), outCells.begin());
      const Index runLength = length(first);
      for (Index piece = begin; piece < end;) {
        const Index pieceEnd = firstMember(white, piece, end);
        if (pieceEnd - piece < runLength) {
          std::fill(out.begin() + piece, out.begin() + pieceEnd, Cell::White);
        }
        piece = pieceEnd + 1;
      }
      if (right[first] < begin + runLength) {
        std::fill(out.begin() + right[first], out.begin() + begin + runLength, Cell::Black);
      }
    } else {
      const Index runs = last - first + 1;
      Index needed = runs - 1;
      for (Index run = first; run <= last; ++run) {
        left[run] -= begin;
        right[run] -= begin;
        needed += length(run);
      }
      solveStretch(definition.subspan(first, runs), cells, cells.size() - needed,
                   {white, black, begin}, outCells, left.subspan(first, runs),
                   right.subspan(first, runs), scratch, poll);
    }
    whiteFrom = end;
    first = last + 1;
  }
  std::fill(out.begin() + whiteFrom, out.end(), Cell::White);
  return open;
}

// An empty definition allows only the all-White line.
void solveWithoutRuns(std::span<const Cell> line, std::span<Cell> out) {
  if (std::find(line.begin(), line.end(), Cell::Black) != line.end()) throw NoSolution();
  std::fill(out.begin(), out.end(), Cell::White);
}

}  // namespace

void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch) {
  solveLine(definition, line, out, scratch, Checkpoint{});
}

void solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line,
               std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint) {
  solveLineWithPushes(definition, line, out, scratch, checkpoint, std::nullopt);
}

void solveLineWithPushes(std::span<const std::int32_t> definition, std::span<const Cell> line,
                         std::span<Cell> out, LineScratch& scratch, const Checkpoint& checkpoint,
                         std::optional<Index> pushes, placement::Middle* open) {
  placement::Middle ignored;
  placement::Middle& result = open != nullptr ? *open : ignored;
  if (out.size() != line.size()) {
    throw std::invalid_argument("solveLine: the output line has " + std::to_string(out.size()) +
                                " cells, the line " + std::to_string(line.size()));
  }
  const Index n = line.size();
  const Index k = definition.size();

  if (k == 0) {
    solveWithoutRuns(line, out);
    result = {0, 0, 0, 0};
    return;
  }

  // The entries plus one separator between neighbours must fit; an entry below 1 fails the
  // line whatever the sum.
  const placement::Packed packed = placement::packed(definition);
  const std::uint64_t needed = packed.needed;
  if (!packed.positive || needed > n) throw NoSolution();

  std::optional<placement::Middle> middle = placement::cutDecidedEnds(definition, line);
  if (!middle) throw NoSolution();
  if (out.data() != line.data()) {
    std::copy(line.begin(), line.begin() + middle->begin, out.begin());
    std::copy(line.begin() + middle->end, line.end(), out.begin() + middle->end);
  }
  if (!placement::placeEndRuns(definition, line, out, *middle)) throw NoSolution();
  const auto runs = definition.subspan(middle->firstRun, middle->lastRun - middle->firstRun);
  const auto cells = line.subspan(middle->begin, middle->end - middle->begin);
  const auto outCells = out.subspan(middle->begin, cells.size());
  if (runs.empty()) {
    solveWithoutRuns(cells, outCells);
    result = {middle->begin, middle->begin, middle->firstRun, middle->firstRun};
    return;
  }
  // The runs cut off at the ends and their separators taken from the whole: the middle's runs
  // are most of them.
  Index neededHere = static_cast<Index>(needed) - (k - runs.size());
  for (Index j = 0; j < middle->firstRun; ++j) neededHere -= static_cast<Index>(definition[j]);
  for (Index j = middle->lastRun; j < k; ++j) neededHere -= static_cast<Index>(definition[j]);
  if (neededHere > cells.size()) throw NoSolution();
  const Index slack = cells.size() - neededHere;
  if (!placement::hasDecidedCell(cells)) {
    placement::decideUndecided(runs, slack, outCells);
    // Without slack every cell is decided.
    result = slack == 0 ? placement::Middle{middle->begin, middle->begin, middle->firstRun,
                                            middle->firstRun}
                        : *middle;
    return;
  }
  const placement::Middle inMiddle =
      solveBounded(runs, cells, slack, outCells, scratch, checkpoint, pushes);
  result = {middle->begin + inMiddle.begin, middle->begin + inMiddle.end,
            middle->firstRun + inMiddle.firstRun, middle->firstRun + inMiddle.lastRun};
}

void solveLineInPlanes(std::span<const std::int32_t> definition, const std::uint64_t* black,
                       const std::uint64_t* white, placement::Middle& part,
                       std::uint64_t* decidedBlack, std::uint64_t* decidedWhite,
                       LineScratch& scratch, std::vector<Cell>& cells) {
  if (!placement::cutDecidedEndsInPlanes(definition, black, white, part)) throw NoSolution();
  const Index n = part.end - part.begin;
  if (n == 0) return;
  if (part.firstRun == part.lastRun) {
    // No run left: every cell White.
    if (firstMember(black, part.begin, part.end) != part.end) throw NoSolution();
    for (Index i = part.begin; i < part.end;) {
      const Index w = i / kWordBits;
      const Index end = std::min(part.end, (w + 1) * kWordBits);
      decidedWhite[w] |= lowMask(end - w * kWordBits) & (~Word{0} << (i % kWordBits)) & ~white[w];
      i = end;
    }
    return;
  }
  const auto runs = definition.subspan(part.firstRun, part.lastRun - part.firstRun);
  Index needed = runs.size() - 1;
  for (const std::int32_t run : runs) needed += static_cast<Index>(run);
  if (needed > n) throw NoSolution();
  const Index slack = n - needed;
  if (slack >= tuning::kFewWords * kWordBits) {
    // Places in more words than solveInWords takes: the part as cells, to solveLineWithPushes,
    // which bounds its runs and solves the stretches they leave.
    static_assert(static_cast<int>(Cell::Black) == 1 && static_cast<int>(Cell::White) == 2);
    cells.resize(2 * n);
    Cell* const given = cells.data();
    Cell* const solved = given + n;
    for (Index i = 0; i < n; ++i) {
      const Index at = part.begin + i;
      given[i] = static_cast<Cell>(((black[at / kWordBits] >> (at % kWordBits)) & 1U) |
                                   (((white[at / kWordBits] >> (at % kWordBits)) & 1U) << 1));
    }
    solveLineWithPushes(runs, {given, n}, {solved, n}, scratch, Checkpoint{}, std::nullopt);
    for (Index i = 0; i < n; ++i) {
      if (solved[i] == given[i]) continue;
      const Index at = part.begin + i;
      Word* const plane = solved[i] == Cell::Black ? decidedBlack : decidedWhite;
      plane[at / kWordBits] |= Word{1} << (at % kWordBits);
    }
    return;
  }
  using SolvePlanes = void (*)(std::span<const std::int32_t>, Index, const CellPlanes&, Index,
                               Word*, Word*, LineScratch&);
  constexpr SolvePlanes kSolvePlanes[] = {solvePlanesInWords<1>, solvePlanesInWords<2>,
                                          solvePlanesInWords<3>, solvePlanesInWords<4>};
  kSolvePlanes[slack / kWordBits](runs, slack, {white, black, part.begin}, n, decidedBlack,
                                  decidedWhite, scratch);
}

Line solveLine(std::span<const std::int32_t> definition, std::span<const Cell> line) {
  LineScratch scratch;
  Line out(line.size());
  solveLine(definition, line, out, scratch);
  return out;
}

}  // namespace nonogram
