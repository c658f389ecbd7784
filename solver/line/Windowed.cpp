// The windowed solve: exact line logic, bit-parallel over the places each run can take, on a
// stretch of any width.
#include "solver/line/Windowed.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

#include "solver/Tuning.h"
#include "solver/bits/Bits.h"
#include "solver/bits/WordSet.h"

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
using namespace places;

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

}  // namespace

LineStatus solveWindowed(const Runs& runs, std::span<const Cell> line, const CellPlanes& planes,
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
  auto& blockFirst = scratch.blocks;
  blockFirst.clear();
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
  const Index blocks = blockFirst.size() + 1;
  const auto blockStart = [&](Index b) { return b == 0 ? Index{0} : blockFirst[b - 1]; };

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
  layout::paddedCells(line, planes, mayWhite, mayBlack, lineWords);
  layout::mirrorWords(mayWhite, lineWords, mayWhiteReversed);
  layout::mirrorWords(mayBlack, lineWords, mayBlackReversed);
  const Index shift = layout::mirroredShift(n, lineWords);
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
        return LineStatus::NoCompletion;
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
      return LineStatus::NoCompletion;
    }
    if (b > 0) {
      const Index size = runs.run(first - 1).size();
      startAt -= size;
      std::copy(starts + startAt, starts + startAt + size, leftRuns);
    }
    if (!runPass(fromLeft, first, last, leftLo, leftGaps, true, leftRuns, true)) {
      return LineStatus::NoCompletion;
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

  return decideCells(line, out, mayWhite, mayBlack, canBlack, canWhite) ? LineStatus::Solved
                                                                        : LineStatus::NoCompletion;
}

}  // namespace nonogram
